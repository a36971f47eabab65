// The software version page: the machine's host name and the build version.
#pragma once

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

// Host names longer than this many bytes are cut (with a warning).
constexpr size_t HOSTNAME_SHOWN_MAX = 63;

// Builds the page for the given host name (null: none); the caller pushes it.
Evas_Object *software_version_page(screen_context *state, const char *hostname);

}  // namespace orvane
