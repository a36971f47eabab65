#include "ui/knob_handlers.h"

#include "ui/ui_input.h"

namespace orvane {

namespace {

// What ties a page's knob handlers to the page.
struct knob_handlers {
    Evas_Object *navi;   // cleared when the naviframe goes first
    Ecore_Event_Handler *inc;
    Ecore_Event_Handler *dec;
    Evas_Object *owner;
    Ecore_Event_Handler_Cb cb;
    void *data;
    Evas_Object *win;          // whose wheel callback calls page at once
    input_knob_page page;
};

// The page records of one naviframe still alive, hung on it; when the
// naviframe goes first, its records stay with their pages, handlers gone.
struct knob_navi {
    Eina_List *records;
};

constexpr const char *NAVI_KEY = "knob_navi";

knob_navi *_navi_records(const Evas_Object *navi)
{
    return static_cast<knob_navi *>(evas_object_data_get(navi, NAVI_KEY));
}

// Deletes a handler stored on navi under key by hand (no page record).
void _event_handler_from_navi_del(Evas_Object *navi, const char *key)
{
    auto *handler = static_cast<Ecore_Event_Handler *>(evas_object_data_get(navi, key));
    if (!handler) return;
    evas_object_data_del(navi, key);
    ecore_event_handler_del(handler);
}

// Whether owner lies in content.
bool _within(const Evas_Object *owner, const Evas_Object *content)
{
    if (!content) return false;
    for (const Evas_Object *o = owner; o; o = evas_object_smart_parent_get(o))
        if (o == content) return true;
    return false;
}

bool _on_top_page(Evas_Object *navi, const Evas_Object *owner)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    return top && _within(owner, elm_object_item_content_get(top));
}

// The knob turns the page the user sees: a covered page keeps its handlers
// but does not follow. A knob event the wheel callback posts has reached
// the page already (_knob_step_cb); one raised by other code has not.
Eina_Bool _knob_event_cb(void *data, int type, void *event)
{
    auto *k = static_cast<knob_handlers *>(data);
    if (event == input_knob_delivered) return ECORE_CALLBACK_PASS_ON;
    if (!k->navi || !_on_top_page(k->navi, k->owner)) return ECORE_CALLBACK_PASS_ON;
    return k->cb(k->data, type, event);
}

// A detent, from inside the wheel callback: no frame or timer runs between
// it and what the page does with it.
void _knob_step_cb(void *data, int type)
{
    auto *k = static_cast<knob_handlers *>(data);
    if (!k->navi || !k->inc || !_on_top_page(k->navi, k->owner)) return;
    k->cb(k->data, type, nullptr);
}

// Makes the naviframe's keys name k's handlers (null: name none).
void _keys_set(Evas_Object *navi, knob_handlers *k)
{
    if (k) {
        evas_object_data_set(navi, "event_inc", k->inc);
        evas_object_data_set(navi, "event_dec", k->dec);
        evas_object_data_set(navi, "event_owner", k);
        input_knob_page_set(k->win, &k->page);
    } else {
        evas_object_data_del(navi, "event_inc");
        evas_object_data_del(navi, "event_dec");
        evas_object_data_del(navi, "event_owner");
    }
}

// Deletes k's handlers; the keys go too when they named them.
void _handlers_del(knob_handlers *k)
{
    if (k->navi && evas_object_data_get(k->navi, "event_owner") == k) _keys_set(k->navi, nullptr);
    if (k->inc) ecore_event_handler_del(k->inc);
    if (k->dec) ecore_event_handler_del(k->dec);
    k->inc = k->dec = nullptr;
    input_knob_page_clear(k->win, &k->page);
}

void _cb_knob_navi_del(void *data, Evas *, Evas_Object *navi, void *)
{
    auto *records = static_cast<knob_navi *>(data);
    evas_object_data_del(navi, NAVI_KEY);
    void *record;
    EINA_LIST_FREE(records->records, record) {
        auto *k = static_cast<knob_handlers *>(record);
        _handlers_del(k);
        k->navi = nullptr;
    }
    delete records;
}

void _cb_knob_owner_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *k = static_cast<knob_handlers *>(data);
    _handlers_del(k);
    if (knob_navi *records = k->navi ? _navi_records(k->navi) : nullptr)
        records->records = eina_list_remove(records->records, k);
    delete k;
}

// Index of the item of navi whose content holds owner, -1 for none.
int _item_index(Eina_List *items, const Evas_Object *owner)
{
    int i = 0;
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(items, node, data) {
        if (_within(owner, elm_object_item_content_get(static_cast<Elm_Object_Item *>(data)))) return i;
        i++;
    }
    return -1;
}

}  // namespace

void ui_knob_handlers_set(Evas_Object *navi, Evas_Object *owner, Ecore_Event_Handler_Cb cb,
                          void *data)
{
    if (!navi || !owner || !cb) return;
    // Handlers stored by hand, without a page, give way.
    if (!evas_object_data_get(navi, "event_owner")) {
        _event_handler_from_navi_del(navi, "event_inc");
        _event_handler_from_navi_del(navi, "event_dec");
    }
    auto *k = new knob_handlers{navi, nullptr, nullptr, owner, cb, data, elm_object_top_widget_get(navi), {}};
    k->page = {_knob_step_cb, k};
    k->inc = ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, _knob_event_cb, k);
    k->dec = ecore_event_handler_add(INPUT_MOUSE_WHEEL_DOWN, _knob_event_cb, k);
    _keys_set(navi, k);
    knob_navi *records = _navi_records(navi);
    if (!records) {
        records = new knob_navi{nullptr};
        evas_object_data_set(navi, NAVI_KEY, records);
        evas_object_event_callback_add(navi, EVAS_CALLBACK_DEL, _cb_knob_navi_del, records);
    }
    records->records = eina_list_append(records->records, k);
    evas_object_event_callback_add(owner, EVAS_CALLBACK_DEL, _cb_knob_owner_del, k);
    evas_object_data_set(owner, "knob_handlers", k);
}

bool ui_knob_handlers_active(const Evas_Object *owner)
{
    auto *k = static_cast<knob_handlers *>(evas_object_data_get(owner, "knob_handlers"));
    return k && k->navi && k->inc && k->dec;
}

void ui_knob_handlers_pop(Evas_Object *navi, Elm_Object_Item *stays)
{
    if (!navi) return;
    if (!evas_object_data_get(navi, "event_owner")) {
        _event_handler_from_navi_del(navi, "event_inc");
        _event_handler_from_navi_del(navi, "event_dec");
    }
    Eina_List *items = elm_naviframe_items_get(navi);
    int last = -1;   // index of the last item that stays
    {
        int i = 0;
        Eina_List *node;
        void *data;
        EINA_LIST_FOREACH(items, node, data) {
            if (data == stays) last = i;
            i++;
        }
        if (!stays) last = i - 1;
    }
    knob_handlers *on_top = nullptr;
    knob_navi *records = _navi_records(navi);
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(records ? records->records : nullptr, node, data) {
        auto *k = static_cast<knob_handlers *>(data);
        if (!k->inc) continue;
        int at = _item_index(items, k->owner);
        if (at > last) _handlers_del(k);            // its page goes with this pop
        else if (at == last && stays) on_top = k;   // its page is on top again
    }
    eina_list_free(items);
    if (on_top) _keys_set(navi, on_top);
}

}  // namespace orvane
