// The heating page of a material wizard follows the wizard's procedure:
// its text names the step the printer reports, its bar the progress the
// procedure's metadata carries (pulsing while none is known).
#pragma once

#include <span>

#include "printer/procedures.h"
#include "ui/wizards.h"

namespace orvane {

// What the page says while the procedure is in a step.
struct heating_step_text {
    enum steps step;
    const char *text;   // markup, through the catalogue
};

// Makes the page built from parts follow procedure, saying texts per step.
// One page per naviframe follows at a time: a newer one takes over. The page asks for
// nothing until the procedure reports a step; from then on it asks for
// the metadata every poll interval until the procedure finishes or the
// page goes.
void wizard_heating_follow(const wizard_page_parts *parts, procedure_data *procedure,
                           std::span<const heating_step_text> texts);

// What follows tells the page that follows on navi, if there is one.
// The printer reported a step of procedure.
void wizard_heating_step(Evas_Object *navi, procedure_data *procedure);
// The procedure finished: the page stops asking. True when the procedure
// ran its last step to its end with no printer error raised meanwhile.
bool wizard_heating_finished(Evas_Object *navi, procedure_data *procedure);
// The printer raised an error while the page follows its procedure.
void wizard_heating_error(Evas_Object *navi);
// The printer service went away: the page stops asking and says text.
void wizard_heating_printer_gone(Evas_Object *navi, const char *text);

// What the page following on navi shows, for tests: its widgets (null when
// no page follows a procedure) and whether it is asking.
struct wizard_heating_view {
    Evas_Object *content;
    Evas_Object *text;
    Evas_Object *bar;
    const procedure_data *procedure;
    bool polling;
};
wizard_heating_view wizard_heating_view_get(const Evas_Object *navi);

}  // namespace orvane
