/*
 * Builds a page on which each knob step becomes one signed move, handed to the record's setter at
 * once. ui_widget_spinner registers _spinner_change with the caller's dial_data as its data, so
 * that record must stay valid as long as the handlers can run.
 */
#include "ui/spinner.h"

#include <libintl.h>

#include "core/log.h"
#include "ui/dial.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// One knob step: one move of step, back or forward. No value is kept.
Eina_Bool _spinner_change(void *data, int type, void *)
{
    auto *dial_data = static_cast<settings_dial_data *>(data);
    if (type == INPUT_MOUSE_WHEEL_UP)
        dial_data->value = -dial_data->step;
    else if (type == INPUT_MOUSE_WHEEL_DOWN)
        dial_data->value = dial_data->step;
    else
        return ECORE_CALLBACK_PASS_ON;
    // The setter gets only the key and finds the move in value, so value is written first. It is
    // overwritten, not summed: with step 5, two steps forward send 5 and 5.
    if (dial_data->method_set) dial_data->method_set(dial_data->proc_key);
    return ECORE_CALLBACK_PASS_ON;
}

}  // namespace

std::string ui_widget_spinner_text(const settings_dial_data *dial_data)
{
    std::string text = dial_text_tr(dial_data->label);
    // The break goes in only after a label, so help alone does not start with an empty line.
    if (dial_data->help && *dial_data->help) {
        if (!text.empty()) text += "<br>";
        text += dial_text_tr(dial_data->help);
    }
    return text;
}

Evas_Object *ui_widget_spinner(Evas_Object *parent, Evas_Object *navi, settings_dial_data *dial_data)
{
    if (!parent || !navi || !dial_data) {
        CRI("Unable to build a knob-move page without its naviframe and record");
        return nullptr;
    }

    Evas_Object *label = elm_label_add(parent);
    elm_object_text_set(label, ui_widget_spinner_text(dial_data).c_str());
    orvane_expand_fill(label);
    ui_knob_handlers_set(parent, label, _spinner_change, dial_data);
    evas_object_show(label);

    return ui_knob_page(parent, navi, label);
}

}  // namespace orvane
