// The button definitions of the screens: caption and diagnostic text. What
// each does is bound at start-up (app/button_actions), since a button opens
// pages above the ones that show it; only RETURN knows its action here.
#pragma once

#include "ui/button_def.h"

namespace orvane {

extern button_def but_return;
extern button_def but_print_tune;
extern button_def but_print_abort_confirm;
extern button_def but_system_settings;
extern button_def but_system_maintenance;
extern button_def but_mathot_material;
extern button_def but_mathot_hotend;
extern button_def but_hotend_change;
extern button_def but_hotend_settings;
extern button_def but_settings_hotend_1;
extern button_def but_settings_hotend_2;
extern button_def but_change_hotend_1;
extern button_def but_change_hotend_2;
extern button_def but_material_change;
extern button_def but_material_settings;
extern button_def but_settings_material_1;
extern button_def but_settings_material_2;
extern button_def but_change_material_1;
extern button_def but_change_material_2;
extern button_def but_print_local;
extern button_def but_print_mmc;
extern button_def but_print_usb;
extern button_def but_main_print;
extern button_def but_main_mathot;
// A new button needs a definition, a declaration here and an entry in the table below, whose size
// is written in both files. One left out of the table still compiles, but code walking the table
// never reaches it.
extern button_def but_main_system;

}  // namespace orvane
