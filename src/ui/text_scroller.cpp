#include "ui/text_scroller.h"

#include "core/log.h"
#include "ui/dial.h"
#include "ui/ui_input.h"
#include "ui/layouts.h"

namespace orvane {

namespace {

Eina_Bool _text_scroll(void *data, int type, void *)
{
    auto *scroller = static_cast<Evas_Object *>(data);
    int step;
    if (type == INPUT_MOUSE_WHEEL_DOWN) step = TEXT_SCROLLER_STEP;
    else if (type == INPUT_MOUSE_WHEEL_UP) step = -TEXT_SCROLLER_STEP;
    else return ECORE_CALLBACK_PASS_ON;
    Evas_Coord x, y, w, h;
    elm_scroller_region_get(scroller, &x, &y, &w, &h);
    // The scroller keeps the region inside its content.
    elm_scroller_region_show(scroller, x, y + step < 0 ? 0 : y + step, w, h);
    return ECORE_CALLBACK_PASS_ON;
}

}  // namespace

Evas_Object *ui_text_scroller(Evas_Object *parent, Evas_Object *navi, const char *markup)
{
    if (!parent || !navi) return nullptr;
    Evas_Object *scroller = elm_scroller_add(parent);
    if (!scroller) {
        CRI("Unable to create a text scroller");
        return nullptr;
    }
    elm_scroller_policy_set(scroller, ELM_SCROLLER_POLICY_OFF, ELM_SCROLLER_POLICY_OFF);
    // Neither the text's width nor its height becomes the page's minimum.
    elm_scroller_content_min_limit(scroller, EINA_FALSE, EINA_FALSE);
    elm_scroller_bounce_set(scroller, EINA_FALSE, EINA_FALSE);
    // The knob scrolls it through its handlers, not as a wheel.
    elm_scroller_wheel_disabled_set(scroller, EINA_TRUE);
    orvane_expand_fill(scroller);

    Evas_Object *label = elm_label_add(scroller);
    elm_label_line_wrap_set(label, ELM_WRAP_MIXED);
    elm_label_wrap_width_set(label, TEXT_SCROLLER_WRAP_WIDTH);
    orvane_hints_set(label, EVAS_HINT_EXPAND, 0.0, EVAS_HINT_FILL, 0.0);
    elm_object_text_set(label, markup ? markup : "");
    evas_object_show(label);
    elm_object_content_set(scroller, label);
    evas_object_data_set(scroller, "text_label", label);
    // The knob moves the focus among the page's buttons only. (Setting the
    // content allows focus again, so this comes after it.)
    elm_object_focus_allow_set(scroller, EINA_FALSE);
    elm_object_tree_focus_allow_set(scroller, EINA_FALSE);

    ui_knob_handlers_set(navi, scroller, _text_scroll, scroller);
    evas_object_show(scroller);
    return scroller;
}

Evas_Object *ui_text_scroller_label(const Evas_Object *scroller)
{
    return scroller ? static_cast<Evas_Object *>(evas_object_data_get(scroller, "text_label")) : nullptr;
}

}  // namespace orvane
