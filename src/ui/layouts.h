// The few shapes most screens are made of.
#pragma once

#include <Elementary.h>

#include "ui/button_def.h"

namespace orvane {

// A widget's size hints in one call: its weight (how it shares free room)
// and its alignment in its cell.
void orvane_hints_set(Evas_Object *obj, double weight_x, double weight_y, double align_x, double align_y);
// The most common hints: takes all free room both ways and fills its cell.
void orvane_expand_fill(Evas_Object *obj);

Evas_Object *orvane_split_screen(Evas_Object *parent, Evas_Object *top, Evas_Object *bottom);
Evas_Object *orvane_dual_button_add(Evas_Object *parent, button_def *left, button_def *right);
// Two buttons side by side over one across the bottom; made (if given)
// receives the three buttons: left, right, bottom.
Evas_Object *orvane_tripple_button_menu(Evas_Object *parent, button_def *left, button_def *right,
                                        button_def *bottom, Evas_Object *made[3] = nullptr);
// The button whose action a confirmation's "No" takes (the screens' return
// button, set once at start-up; none: "No" does nothing).
void orvane_layouts_return_set(const button_def *ret);
Evas_Object *orvane_menu_confirm(Evas_Object *parent, const char *msg, const char *prev,
                                 button_def *next);

}  // namespace orvane
