/*
 * Keeps the pages of a naviframe and decides which one going back lands on. Each item's data
 * pointer holds the page's kind itself as an integer, so nothing is allocated or freed for it.
 * Push and insert tag the new item, ui_stack_page_invalidate re-tags pages, and ui_stack_pop reads
 * the tags to pass over invalid pages and to keep the bottom one.
 */
#include "ui/ui_stack.h"

#include <cstdint>

#include "core/log.h"
#include "ui/knob_handlers.h"

namespace orvane {

// An item without data reads as PAGE_BOTTOM, because null becomes 0; ui_stack_pop would then
// refuse to leave it, so every new item is tagged straight after it is made.
enum navi_page_state ui_stack_page_state_get(const Elm_Object_Item *item)
{
    return static_cast<navi_page_state>(
        reinterpret_cast<intptr_t>(elm_object_item_data_get(item)));
}

void ui_stack_page_state_set(Elm_Object_Item *item, enum navi_page_state page_state)
{
    elm_object_item_data_set(item, reinterpret_cast<void *>(static_cast<intptr_t>(page_state)));
}

Elm_Object_Item *ui_stack_push(Evas_Object *navi, Evas_Object *content,
                               enum navi_page_state page_state)
{
    if (!content || !navi) {
        CRI("navi or content where NULL");
        return nullptr;
    }
    Elm_Object_Item *item = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, content,
                                                    nullptr);
    if (!item) {
        CRI("Unable to push item onto navistack");
        return nullptr;
    }
    elm_naviframe_item_title_enabled_set(item, EINA_FALSE, EINA_FALSE);
    ui_stack_page_state_set(item, page_state);
    return item;
}

Elm_Object_Item *ui_stack_insert_under_top(Evas_Object *navi, Evas_Object *content,
                                           enum navi_page_state page_state)
{
    Elm_Object_Item *top = navi ? elm_naviframe_top_item_get(navi) : nullptr;
    if (!top || !content) {
        CRI("No page to lay the content under");
        return nullptr;
    }
    // The naviframe's list runs from bottom to top, so "before" the top item means below it: A, B
    // becomes A, new, B.
    Elm_Object_Item *item = elm_naviframe_item_insert_before(navi, top, nullptr, nullptr, nullptr,
                                                             content, nullptr);
    if (!item) {
        CRI("Unable to push item onto navistack");
        return nullptr;
    }
    elm_naviframe_item_title_enabled_set(item, EINA_FALSE, EINA_FALSE);
    ui_stack_page_state_set(item, page_state);
    return item;
}

// Goes back to the nearest page below the top that is not PAGE_INVALID. With bottom, normal,
// invalid, top it lands on normal and both pages above go. Returns true also when the bottom page
// stays or the stack is empty, and false without a naviframe or when no page below qualifies.
bool ui_stack_pop(Evas_Object *navi)
{
    if (!navi) {
        CRI("Naviframe was NULL");
        return false;
    }
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    if (!top || ui_stack_page_state_get(top) == PAGE_BOTTOM) {
        // Nothing goes: the knob handlers of the page on top stay.
        ui_knob_handlers_pop(navi, top);
        WRN("Not popping bottom frame cowboy");
        return true;
    }

    Eina_List *items = elm_naviframe_items_get(navi);
    bool popped = false;
    // Walk from the item directly below the top towards the bottom.
    Eina_List *node = eina_list_last(items);
    for (node = node ? eina_list_prev(node) : nullptr; node; node = eina_list_prev(node)) {
        auto *item = static_cast<Elm_Object_Item *>(eina_list_data_get(node));
        if (!item) {
            ERR("No item in list?!");
            continue;
        }
        if (ui_stack_page_state_get(item) == PAGE_INVALID) {
            WRN("Page on stack invalid, skipping");
            continue;
        }
        // The knob handlers of the pages that go end now (their widgets
        // live on through the transition); those of the page shown again
        // are the naviframe's again.
        ui_knob_handlers_pop(navi, item);
        // Removes everything above item in one go, the invalid pages passed over included.
        elm_naviframe_item_pop_to(item);
        popped = true;
        break;
    }
    // The list is the caller's to free; the items in it belong to the naviframe.
    eina_list_free(items);
    return popped;
}

void ui_stack_pop_cb(void *data, Evas_Object *, void *)
{
    ui_stack_pop(static_cast<Evas_Object *>(data));
}

enum navi_page_state ui_stack_kind_opened(Evas_Object *navi, enum navi_page_state page_state)
{
    if (page_state != PAGE_NORMAL && page_state != PAGE_PRINTING) return page_state;
    Elm_Object_Item *top = navi ? elm_naviframe_top_item_get(navi) : nullptr;
    // Only the top page's kind decides here, so without a naviframe or a top page even
    // PAGE_PRINTING becomes PAGE_NORMAL.
    return top && ui_stack_page_state_get(top) == PAGE_PRINTING ? PAGE_PRINTING : PAGE_NORMAL;
}

// Deletes nothing: the pages stay on the stack until a pop passes over them. The top page may be
// re-tagged too and stays on show.
void ui_stack_page_invalidate(Evas_Object *navi, enum navi_page_state page_state)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(items, node, data) {
        auto *item = static_cast<Elm_Object_Item *>(data);
        if (item && ui_stack_page_state_get(item) == page_state)
            ui_stack_page_state_set(item, PAGE_INVALID);
    }
    eina_list_free(items);
}

}  // namespace orvane
