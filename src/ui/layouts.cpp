/*
 * Builds the screens' common layouts from Elementary tables, boxes, separators and buttons. The
 * button menu and the confirmation both end in the same split: a widget that takes the spare
 * height, a horizontal rule, and buttons below it. Captions go through gettext once, as a button
 * is built. The one shared state is the return button, which is read while a confirmation is built
 * and so has to be set before that.
 */
#include "ui/layouts.h"

#include <libintl.h>

namespace orvane {

namespace {

// What a confirmation's "No" does: the screens' return button.
const button_def *_return_def;

}  // namespace

// Keeps the pointer, not a copy: ret must stay valid for as long as confirmations are built. One
// built earlier keeps the callback it was given then.
void orvane_layouts_return_set(const button_def *ret)
{
    _return_def = ret;
}

void orvane_hints_set(Evas_Object *obj, double weight_x, double weight_y, double align_x, double align_y)
{
    evas_object_size_hint_weight_set(obj, weight_x, weight_y);
    evas_object_size_hint_align_set(obj, align_x, align_y);
}

void orvane_expand_fill(Evas_Object *obj)
{
    orvane_hints_set(obj, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND, EVAS_HINT_FILL, EVAS_HINT_FILL);
}

namespace {

// A button built from a definition: caption through the catalogue, and one
// "clicked" callback with the definition's data.
Evas_Object *_button_from_def(Evas_Object *parent, const button_def *def)
{
    Evas_Object *button = elm_button_add(parent);
    // Without a definition the button is still made, blank and without an action, so the layout
    // around it keeps its shape.
    if (!def) return button;
    if (def->text) elm_object_text_set(button, gettext(def->text));
    if (def->cb.func) evas_object_smart_callback_add(button, "clicked", def->cb.func, def->cb.data);
    return button;
}

// The rule's weight is 0, so the button takes the rest of the half's width.
Evas_Object *_half_add(Evas_Object *box, const button_def *def, bool rule_shown,
                       Evas_Object **made = nullptr)
{
    Evas_Object *half = elm_box_add(box);
    orvane_expand_fill(half);
    evas_object_show(half);
    elm_box_horizontal_set(half, EINA_TRUE);
    elm_box_pack_end(box, half);

    Evas_Object *rule = elm_separator_add(half);
    evas_object_size_hint_weight_set(rule, 0, 0);
    if (rule_shown) evas_object_show(rule);
    elm_box_pack_end(half, rule);

    Evas_Object *button = _button_from_def(half, def);
    orvane_expand_fill(button);
    evas_object_show(button);
    elm_box_pack_end(half, button);
    if (made) *made = button;
    return half;
}

}  // namespace

// Overwrites the hints of both widgets. Only top gets a vertical weight, so the spare height goes
// to it: it covers table rows 0 to 3, the rule is in row 4 and bottom in row 5. The caller shows
// top and bottom; only the rule and the table are shown here.
Evas_Object *orvane_split_screen(Evas_Object *parent, Evas_Object *top, Evas_Object *bottom)
{
    Evas_Object *table = elm_table_add(parent);
    orvane_expand_fill(table);

    orvane_expand_fill(top);
    elm_table_pack(table, top, 0, 0, 1, 4);

    Evas_Object *rule = elm_separator_add(table);
    elm_separator_horizontal_set(rule, EINA_TRUE);
    evas_object_size_hint_weight_set(rule, EVAS_HINT_EXPAND, 0);
    evas_object_show(rule);
    elm_table_pack(table, rule, 0, 4, 1, 1);

    elm_table_pack(table, bottom, 0, 5, 1, 1);
    orvane_hints_set(bottom, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 0.0);

    evas_object_show(table);
    return table;
}

namespace {

Evas_Object *_dual_add(Evas_Object *parent, button_def *left, button_def *right, Evas_Object **made)
{
    Evas_Object *box = elm_box_add(parent);
    // Equal halves, however long the captions are. The box is returned without being shown: that
    // is left to the caller.
    elm_box_homogeneous_set(box, EINA_TRUE);
    orvane_expand_fill(box);
    elm_box_horizontal_set(box, EINA_TRUE);
    // Only the right half shows its rule: the one line between the buttons.
    _half_add(box, left, false, made ? &made[0] : nullptr);
    _half_add(box, right, true, made ? &made[1] : nullptr);
    return box;
}

}  // namespace

Evas_Object *orvane_dual_button_add(Evas_Object *parent, button_def *left, button_def *right)
{
    return _dual_add(parent, left, right, nullptr);
}

Evas_Object *orvane_tripple_button_menu(Evas_Object *parent, button_def *left, button_def *right,
                                        button_def *bottom, Evas_Object *made[3])
{
    // Fills made[0] and made[1] when made is given; the bottom button follows as made[2].
    Evas_Object *top = _dual_add(parent, left, right, made);
    evas_object_show(top);
    Evas_Object *button = _button_from_def(parent, bottom);
    evas_object_show(button);
    if (made) made[2] = button;
    return orvane_split_screen(parent, top, button);
}

Evas_Object *orvane_menu_confirm(Evas_Object *parent, const char *msg, const char *prev,
                                 button_def *next)
{
    Evas_Object *label = elm_label_add(parent);
    if (msg) elm_object_text_set(label, gettext(msg));
    evas_object_show(label);

    Evas_Object *box = elm_box_add(parent);
    elm_box_horizontal_set(box, EINA_TRUE);
    evas_object_show(box);

    Evas_Object *yes = _button_from_def(box, next);
    orvane_expand_fill(yes);
    evas_object_show(yes);
    elm_box_pack_start(box, yes);

    // Only the caption of "No" comes from the caller; its action is copied from the return button
    // set at this moment.
    Evas_Object *no = elm_button_add(box);
    orvane_expand_fill(no);
    if (_return_def && _return_def->cb.func)
        evas_object_smart_callback_add(no, "clicked", _return_def->cb.func, _return_def->cb.data);
    if (prev) elm_object_text_set(no, gettext(prev));
    evas_object_show(no);
    elm_box_pack_end(box, no);

    return orvane_split_screen(parent, label, box);
}

}  // namespace orvane
