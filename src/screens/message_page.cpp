#include "screens/message_page.h"

#include <libintl.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/markup.h"
#include "ui/knob_handlers.h"
#include "ui/layouts.h"

namespace orvane {

namespace {

// A reason is cut to this many bytes before it is escaped: an unknown
// method's error text can run to several hundred.
constexpr size_t REASON_MAX = 96;

// Owned by the box: _cb_page_del frees it, so nothing else may delete it or keep it past the box.
struct message_page {
    Evas_Object *navi;
    Evas_Object *box;
    Evas_Object *label;
    Evas_Object *ok;
    message_ok where;
};

// True while the page is the top page: a second click while it slides out
// must not pop the page below as well.
bool _on_top(const message_page *page)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(page->navi);
    return top && elm_object_item_content_get(top) == page->box;
}

// Where OK to the main menu stops: the bottom page, or an error page below
// the top one, which no OK may take away unread.
Elm_Object_Item *_main_menu_stop(Evas_Object *navi)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    Elm_Object_Item *to = static_cast<Elm_Object_Item *>(eina_list_data_get(items));
    Eina_List *node = eina_list_last(items);
    for (node = node ? eina_list_prev(node) : nullptr; node; node = eina_list_prev(node)) {
        auto *item = static_cast<Elm_Object_Item *>(eina_list_data_get(node));
        if (ui_stack_page_state_get(item) != PAGE_ERROR) continue;
        to = item;
        break;
    }
    eina_list_free(items);
    return to;
}

// The lowest of the error pages on top of navi, or null when the top page
// is not one.
Elm_Object_Item *_errors_on_top(Evas_Object *navi)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    Elm_Object_Item *lowest = nullptr;
    for (Eina_List *node = eina_list_last(items); node; node = eina_list_prev(node)) {
        auto *item = static_cast<Elm_Object_Item *>(eina_list_data_get(node));
        if (ui_stack_page_state_get(item) != PAGE_ERROR) break;
        lowest = item;
    }
    eina_list_free(items);
    return lowest;
}

void _cb_ok(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<message_page *>(data);
    if (!_on_top(page)) return;
    if (page->where == MESSAGE_OK_BACK) {
        ui_stack_pop(page->navi);
        return;
    }
    Elm_Object_Item *to = _main_menu_stop(page->navi);
    if (!to) return;
    ui_knob_handlers_pop(page->navi, to);
    elm_naviframe_item_pop_to(to);
}

void _cb_page_del(void *data, Evas *, Evas_Object *, void *)
{
    delete static_cast<message_page *>(data);
}

}  // namespace

Elm_Object_Item *message_page_push(Evas_Object *navi, const char *title, const char *reason,
                                   message_ok ok, navi_page_state page_state, message_place place)
{
    if (!navi || !title) return nullptr;
    auto *page = new message_page{navi, nullptr, nullptr, nullptr, ok};

    std::string text = title;
    if (reason && *reason) text += "<br>" + markup_escape(utf8_truncate(reason, REASON_MAX));

    page->box = elm_box_add(navi);
    orvane_expand_fill(page->box);
    evas_object_event_callback_add(page->box, EVAS_CALLBACK_DEL, _cb_page_del, page);
    evas_object_show(page->box);

    page->label = elm_label_add(page->box);
    elm_label_line_wrap_set(page->label, ELM_WRAP_MIXED);
    orvane_hints_set(page->label, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND, EVAS_HINT_FILL, 0.5);
    elm_object_text_set(page->label, text.c_str());
    evas_object_show(page->label);
    elm_box_pack_end(page->box, page->label);

    page->ok = elm_button_add(page->box);
    elm_object_text_set(page->ok, gettext("OK"));
    orvane_hints_set(page->ok, EVAS_HINT_EXPAND, 0, EVAS_HINT_FILL, 1.0);
    evas_object_smart_callback_add(page->ok, "clicked", _cb_ok, page);
    evas_object_show(page->ok);
    elm_box_pack_end(page->box, page->ok);

    Elm_Object_Item *errors = place == MESSAGE_UNDER_ERRORS ? _errors_on_top(navi) : nullptr;
    Elm_Object_Item *item = nullptr;
    if (errors) {
        item = elm_naviframe_item_insert_before(navi, errors, nullptr, nullptr, nullptr, page->box, nullptr);
        if (item) {
            elm_naviframe_item_title_enabled_set(item, EINA_FALSE, EINA_FALSE);
            ui_stack_page_state_set(item, page_state);
            INF("Message laid under the error pages");
        }
    } else {
        item = ui_stack_push(navi, page->box, page_state);
    }
    if (!item) {
        evas_object_del(page->box);
        return nullptr;
    }
    // Under an error page it waits; the naviframe focuses it when it is
    // the top page again.
    if (!errors) elm_object_focus_set(page->ok, EINA_TRUE);
    return item;
}

// Recognises the page by shape alone: an Elm_Box with exactly two children, label first and OK
// second. Changing what message_page_push packs, or its order, means changing this too. Anything
// else, null included, gives two null pointers.
message_page_view message_page_view_get(const Evas_Object *content)
{
    const char *type = content ? elm_object_widget_type_get(content) : nullptr;
    if (!type || strcmp(type, "Elm_Box") != 0) return {};
    Eina_List *children = elm_box_children_get(content);
    message_page_view view{};
    if (eina_list_count(children) == 2) {
        view.label = static_cast<Evas_Object *>(eina_list_nth(children, 0));
        view.ok = static_cast<Evas_Object *>(eina_list_nth(children, 1));
    }
    // Frees only the list nodes; the widgets still belong to the box.
    eina_list_free(children);
    return view;
}

}  // namespace orvane
