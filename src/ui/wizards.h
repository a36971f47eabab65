// Wizards: fixed sequences of pages described by static tables.
#pragma once

#include <Elementary.h>

namespace orvane {

// The screen toolkit's one-time start-up hook.
void ui_init();

}  // namespace orvane
