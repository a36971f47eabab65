// The material wizards: the start-up removal wizard and the insert wizard.
#pragma once

#include "ui/wizards.h"

namespace orvane {

extern wizard_data material_load;
extern wizard_data material_unload;

void wizard_init_all();
// The one-time start-up hook of the screens: counts the built-in wizards.
void ui_init();

}  // namespace orvane
