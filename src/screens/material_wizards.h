// The material wizards: the start-up removal wizard and the insert wizard.
#pragma once

#include "printer/procedures.h"
#include "ui/wizards.h"

namespace orvane {

extern wizard_data material_load;
extern wizard_data material_unload;

void wizard_init_all();
// The one-time start-up hook of the screens: counts the built-in wizards.
void ui_init();

// The procedure of a material wizard entered a step: its heating page on
// navi, if one follows it, shows the step and its progress.
void material_wizard_step(Evas_Object *navi, procedure_data *procedure);

// The procedure of a material wizard finished: a wizard waiting on its
// heating page for it moves on to its last page. That page says the
// material was moved only when ended_well holds and the procedure ran its
// last step to the end with no printer error meanwhile.
void material_wizard_finished(Evas_Object *navi, procedure_key key, bool ended_well);
// The printer refused to start the wizard's procedure: a page says so, and
// its OK leads back to the wizard's first page.
void material_wizard_start_refused(Evas_Object *navi, procedure_key key, const char *reason);
// The printer raised an error / went away while a heating page on navi
// follows.
void material_wizard_error(Evas_Object *navi);
void material_wizard_printer_gone(Evas_Object *navi, const char *text);

}  // namespace orvane
