// PRINT's choice of storage: LOCAL, the newest removable medium, RETURN.
#pragma once

#include <Elementary.h>

#include "screens/screen_context.h"

namespace orvane {

// The choice for the newest tracked medium, or null when none is tracked
// or the newest is neither a USB stick nor a flash card.
Evas_Object *storage_choice_add(screen_context *state);

// The tracked media changed (the mounts listener; data: the screen
// context). The file pages of a medium that went away close first; then a
// storage choice on the stack names the newest medium again, the focus
// staying where it was (on the medium button when the pages above the
// choice closed), or, with no medium left to offer, it leaves the stack.
void storage_choice_media_changed(void *data);

}  // namespace orvane
