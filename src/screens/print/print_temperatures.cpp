#include "screens/print/print_temperatures.h"

#include <libintl.h>

#include <cmath>
#include <cstdio>

#include "core/settings_data.h"
#include "printer/metadata.h"

namespace orvane {

namespace {

// The hot end that prints: the active one when the printer said which
// (0 is hot end 1), else hot end 1.
procedure_key hotend_key(procedure_data *procedures)
{
    const procedure_data &active = procedures[PROC_HOTEND_ACTIVE_SET];
    const settings_dial_data *dial =
        procedure_meta_type_get(&active) == PROC_META_SLIDER ? procedure_dial(&active) : nullptr;
    if (dial && dial->value_end == 1) return PROC_HOTEND_HEATUP_1;
    return PROC_HOTEND_HEATUP_0;
}

settings_dial_data *dial_of(procedure_data *procedures, procedure_key key)
{
    const procedure_data &p = procedures[key];
    return procedure_meta_type_get(&p) == PROC_META_SLIDER ? procedure_dial(&p) : nullptr;
}

}  // namespace

void print_temperatures_start(print_temperatures *t, procedure_data *procedures)
{
    *t = {};
    if (!procedures) return;
    const procedure_key keys[2] = {hotend_key(procedures), PROC_BED_HEATUP};
    for (int i = 0; i < 2; i++) {
        if (settings_dial_data *d = dial_of(procedures, keys[i])) {
            t->currents[i] = d->currents;
            t->answers[i] = d->answers;
            t->failures[i] = d->failures;
        }
    }
}

std::string print_temperatures_tick(print_temperatures *t, procedure_data *procedures)
{
    if (!procedures) return "";
    const procedure_key keys[2] = {hotend_key(procedures), PROC_BED_HEATUP};
    // TRANSLATORS: the print page's short marks of the hot end's (E) and
    // the build plate's (B) temperature, each followed by its figure.
    const char *marks[2] = {gettext("E%.0f°"), gettext("B%.0f°")};
    std::string text;
    for (int i = 0; i < 2; i++) {
        settings_dial_data *d = dial_of(procedures, keys[i]);
        if (!d) continue;
        // A fresh reading since the last tick; an answer without one or a
        // failed request: the figure shows while the printer keeps giving
        // it.
        if (d->currents != t->currents[i]) t->known[i] = true;
        else if (d->answers != t->answers[i] || d->failures != t->failures[i]) t->known[i] = false;
        t->currents[i] = d->currents;
        t->answers[i] = d->answers;
        t->failures[i] = d->failures;
        procedure_metadata_key_get(keys[i]);
        if (!t->known[i] || !std::isfinite(d->value_end) || d->value_end < 0) continue;
        char part[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(part, sizeof part, marks[i], d->value_end);
#pragma GCC diagnostic pop
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

}  // namespace orvane
