// What the screens' buttons do. The definitions (screens/buttons.h) carry
// captions only: a button opens pages above the one that shows it, so its
// action is bound here, at start-up, where every page is known.
#pragma once

#include "screens/screen_context.h"
#include "ui/button_def.h"

namespace orvane {

// Every button definition of the screens: those of screens/buttons.h and
// the print prompts' own. RETURN and the prompts' buttons know their
// actions where they are defined; the others are bound here.
extern button_def *const all_buttons[27];

// Binds each definition's action and gives every button ctx as its data
// (a null ctx leaves the data as it is).
void button_actions_bind(screen_context *ctx);

}  // namespace orvane
