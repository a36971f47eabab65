#include "screens/files/storage_choice.h"

#include <libintl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "core/log.h"
#include "screens/buttons.h"
#include "screens/files/file_browser.h"
#include "storage/disk.h"
#include "storage/mounts.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// One storage choice on the stack; it lives as long as its page.
struct _storage_choice {
    screen_context *state;
    Evas_Object *page;
    Evas_Object *medium;          // the medium button
    button_def *offered;          // what that button shows and does
    Evas_Object *navi = nullptr;  // watched until the pages above have gone
    bool leaving = false;         // no medium left: popped, going
};

constexpr const char *CHOICE_KEY = "storage_choice";

// The storage choices on the stack of state, bottom first (one at most, in
// practice): each page carries its record.
std::vector<_storage_choice *> _choices_on(const screen_context *state)
{
    std::vector<_storage_choice *> out;
    Eina_List *items = elm_naviframe_items_get(state->navi);
    void *it;
    EINA_LIST_FREE(items, it) {
        Evas_Object *content = elm_object_item_content_get(static_cast<Elm_Object_Item *>(it));
        if (auto *c = content ? static_cast<_storage_choice *>(evas_object_data_get(content, CHOICE_KEY)) : nullptr)
            out.push_back(c);
    }
    return out;
}

// The button that opens the newest tracked medium, named for its kind;
// null when none is tracked or it is of a kind not offered.
button_def *_newest_offer(const screen_context *state)
{
    auto *mount = static_cast<mount_data *>(eina_list_last_data_get(state->mounts));
    if (!mount || !mount->disk) return nullptr;
    switch (disk().type_get(mount->disk)) {
    case EEZE_DISK_TYPE_FLASH: return &but_print_mmc;
    case EEZE_DISK_TYPE_USB: return &but_print_usb;
    default: return nullptr;
    }
}

// The stack's item holding the choice, or null once it is off the stack.
Elm_Object_Item *_item_of(const _storage_choice *c)
{
    Elm_Object_Item *found = nullptr;
    Eina_List *items = elm_naviframe_items_get(c->state->navi);
    Eina_List *node;
    void *it;
    EINA_LIST_FOREACH(items, node, it) {
        if (elm_object_item_content_get(static_cast<Elm_Object_Item *>(it)) == c->page) {
            found = static_cast<Elm_Object_Item *>(it);
            break;
        }
    }
    eina_list_free(items);
    return found;
}

bool _on_top(const _storage_choice *c)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(c->state->navi);
    return top && elm_object_item_content_get(top) == c->page;
}

void _cb_shown_again(void *data, Evas_Object *navi, void *);

void _unwatch(_storage_choice *c)
{
    if (c->navi) evas_object_smart_callback_del_full(c->navi, "transition,finished", _cb_shown_again, c);
    c->navi = nullptr;
}

// The pages above the choice have gone (the naviframe's pop has ended and
// put its own focus on the page): the focus goes back to the medium
// button, the one the user had pressed.
void _cb_shown_again(void *data, Evas_Object *, void *)
{
    auto *c = static_cast<_storage_choice *>(data);
    if (!_on_top(c)) return;
    _unwatch(c);
    elm_object_focus_set(c->medium, EINA_TRUE);
}

void _cb_choice_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *c = static_cast<_storage_choice *>(data);
    _unwatch(c);
    delete c;
}

// The medium button names and opens what offer does.
void _offer(_storage_choice *c, button_def *offer)
{
    if (c->offered == offer) return;
    if (c->offered && c->offered->cb.func)
        evas_object_smart_callback_del_full(c->medium, "clicked", c->offered->cb.func, c->offered->cb.data);
    c->offered = offer;
    const char *caption = offer->text ? gettext(offer->text) : "";
    elm_object_text_set(c->medium, caption);
    if (offer->cb.func) evas_object_smart_callback_add(c->medium, "clicked", offer->cb.func, offer->cb.data);
    INF("Storage choice: %s is the newest medium", caption);
}

// Nothing left to offer: the choice goes as RETURN would take it, or, when
// pages cover it, from under them (their Return then goes past it).
void _leave(_storage_choice *c, Elm_Object_Item *item)
{
    c->leaving = true;
    INF("Storage choice: no medium left, closing it");
    if (_on_top(c))
        ui_stack_pop(c->state->navi);
    else
        elm_object_item_del(item);
}

}  // namespace

Evas_Object *storage_choice_add(screen_context *state)
{
    if (!state || !state->navi) return nullptr;
    button_def *offer = _newest_offer(state);
    if (!offer) return nullptr;
    auto *c = new (std::nothrow) _storage_choice{};
    if (!c) {
        ERR("Unable to allocate the storage choice");
        return nullptr;
    }
    Evas_Object *made[3] = {};
    c->state = state;
    c->page = orvane_tripple_button_menu(state->navi, &but_print_local, offer, &but_return, made);
    c->medium = made[1];
    if (!c->page || !c->medium) {
        if (c->page) evas_object_del(c->page);
        delete c;
        return nullptr;
    }
    c->offered = offer;
    // The file browser passes over this page when the last medium goes.
    evas_object_data_set(c->page, CHOICE_KEY, c);
    evas_object_event_callback_add(c->page, EVAS_CALLBACK_DEL, _cb_choice_del, c);
    return c->page;
}

void storage_choice_media_changed(void *data)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !state->navi) return;
    std::vector<_storage_choice *> covered;
    for (_storage_choice *c : _choices_on(state))
        if (!c->leaving && !_on_top(c)) covered.push_back(c);

    file_browser_media_changed(state);

    button_def *offer = _newest_offer(state);
    // The choices still on the stack once the pages of media gone have gone.
    for (_storage_choice *c : _choices_on(state)) {
        if (c->leaving) continue;
        Elm_Object_Item *item = _item_of(c);
        if (!item) continue;
        if (!offer) {
            _leave(c, item);
            continue;
        }
        _offer(c, offer);
        bool uncovered = std::find(covered.begin(), covered.end(), c) != covered.end() && _on_top(c);
        if (uncovered && !c->navi) {
            c->navi = state->navi;
            evas_object_smart_callback_add(c->navi, "transition,finished", _cb_shown_again, c);
        }
    }
}

}  // namespace orvane
