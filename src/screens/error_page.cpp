#include "screens/error_page.h"

#include <cstdint>
#include <cstdio>
#include <libintl.h>
#include <string>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/markup.h"
#include "orvane_config.h"
#include "ui/text_scroller.h"
#include "ui/ui_stack.h"
#include "ui/layouts.h"

namespace orvane {

namespace {

// The label text is cut to this many bytes (a 250-byte buffer with its
// terminator).
constexpr size_t ERROR_TEXT_MAX = 249;

void _cb_error_ignore(void *data, Evas_Object *, void *)
{
    ui_stack_pop(static_cast<Evas_Object *>(data));
}

// One shown error page: the code it shows and its label. Hung on the page
// and freed with it.
struct error_page {
    unsigned code;
    Evas_Object *navi;
    Evas_Object *box;
    Evas_Object *label;
    std::string note;   // the count of older pages dropped, if any, as shown
};

constexpr const char *PAGE_KEY = "error_page";

void _cb_error_page_del(void *data, Evas *, Evas_Object *, void *)
{
    delete static_cast<error_page *>(data);
}

// The error page an item shows, or null.
error_page *_record_of(Elm_Object_Item *item)
{
    Evas_Object *content = item ? elm_object_item_content_get(item) : nullptr;
    return content ? static_cast<error_page *>(evas_object_data_get(content, PAGE_KEY)) : nullptr;
}

// The page of navi's stack that shows code, or null. Only the items count:
// a page popped a moment ago still slides out, but is no longer shown to be
// updated.
error_page *_page_of(Evas_Object *navi, unsigned code)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    error_page *found = nullptr;
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(items, node, data) {
        error_page *page = _record_of(static_cast<Elm_Object_Item *>(data));
        if (page && page->code == code) {
            found = page;
            break;
        }
    }
    eina_list_free(items);
    return found;
}

// Cuts markup to max bytes without splitting a UTF-8 sequence or an entity
// such as "&amp;" (the escaped text has no other '&').
std::string markup_truncate(const std::string &markup, size_t max)
{
    std::string out = utf8_truncate(markup, max);
    if (out.size() == markup.size()) return out;
    size_t amp = out.rfind('&');
    if (amp != std::string::npos && out.find(';', amp) == std::string::npos) out.resize(amp);
    return out;
}

// How many error pages were dropped since the stack last held none: kept
// on the naviframe, so it goes with it.
constexpr const char *DROPPED_KEY = "error_pages_dropped";

unsigned dropped_get(Evas_Object *navi)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(evas_object_data_get(navi, DROPPED_KEY)));
}

void dropped_set(Evas_Object *navi, unsigned count)
{
    evas_object_data_set(navi, DROPPED_KEY, reinterpret_cast<void *>(static_cast<uintptr_t>(count)));
}

// Makes room for one more error page: when the stack already holds
// ERROR_PAGES_MAX of them, the oldest goes, and the log says so. With none
// on the stack, the count of dropped pages starts again.
void error_pages_bound(Evas_Object *navi)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    unsigned count = 0;
    Elm_Object_Item *oldest = nullptr;
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(items, node, data) {
        auto *item = static_cast<Elm_Object_Item *>(data);
        if (ui_stack_page_state_get(item) != PAGE_ERROR) continue;
        if (!oldest) oldest = item;
        count++;
    }
    eina_list_free(items);
    if (count == 0) dropped_set(navi, 0);
    if (count < ERROR_PAGES_MAX || !oldest) return;
    dropped_set(navi, dropped_get(navi) + 1);
    const error_page *page = _record_of(oldest);
    WRN("%u error pages open: dropping the oldest (printer error %u)", count, page ? page->code : 0u);
    elm_object_item_del(oldest);
}

}  // namespace

void orvane_generic_error(screen_context *orvane, unsigned int error_code, const char *error_msg)
{
    if (!orvane || !orvane->navi) return;

    // The service's text becomes label markup: escape it. The support text
    // is ours and already markup.
    std::string message;
    if (!error_msg || !*error_msg)
        message = std::string(gettext("Please contact support via<br>")) +
                  markup_escape(ORVANE_SUPPORT_ADDRESS) + ".";
    else
        message = markup_escape(error_msg);

    // The format is what the catalogue knows, so it is translated, not the
    // formatted text.
    const char *format = gettext("Printer error %u.<br>%s");
    int len = snprintf(nullptr, 0, format, error_code, message.c_str());
    std::string text(len > 0 ? static_cast<size_t>(len) : 0, '\0');
    if (len > 0) snprintf(text.data(), text.size() + 1, format, error_code, message.c_str());

    // One page per code: the same code again (a repeated report, or the
    // start-up report of a restarted service) gives that page the newer
    // text instead of a second page.
    if (error_page *shown = _page_of(orvane->navi, error_code)) {
        Elm_Object_Item *top = elm_naviframe_top_item_get(orvane->navi);
        if (top && elm_object_item_content_get(top) == shown->box) {
            INF("Printer error %u already shown, text updated", error_code);
            if (shown->label)
                elm_object_text_set(shown->label, (markup_truncate(text, ERROR_TEXT_MAX) + shown->note).c_str());
            return;
        }
        // Buried under other pages, it would say nothing: it comes up
        // again, as a new page with the newer text.
        INF("Printer error %u shown under other pages, brought up", error_code);
        Eina_List *items = elm_naviframe_items_get(orvane->navi);
        Eina_List *node;
        void *data;
        Elm_Object_Item *buried = nullptr;
        EINA_LIST_FOREACH(items, node, data)
            if (elm_object_item_content_get(static_cast<Elm_Object_Item *>(data)) == shown->box)
                buried = static_cast<Elm_Object_Item *>(data);
        eina_list_free(items);
        if (buried) elm_object_item_del(buried);
    }

    error_pages_bound(orvane->navi);
    // The newest page says how many older ones had to go.
    std::string note;
    if (unsigned dropped = dropped_get(orvane->navi)) {
        const char *format = ngettext("%u older error not shown.", "%u older errors not shown.", dropped);
        int n = snprintf(nullptr, 0, format, dropped);
        std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
        if (n > 0) snprintf(line.data(), line.size() + 1, format, dropped);
        note = "<br>" + line;
    }
    std::string shown = markup_truncate(text, ERROR_TEXT_MAX) + note;
    Evas_Object *box = elm_box_add(orvane->navi);
    orvane_expand_fill(box);
    evas_object_show(box);
    // The text wraps over the page's lines; what does not fit scrolls with
    // the knob, so no text widens or lengthens the window.
    Evas_Object *body = ui_text_scroller(box, orvane->navi, shown.c_str());
    if (body) elm_box_pack_end(box, body);
    Evas_Object *label = ui_text_scroller_label(body);

    Evas_Object *button = elm_button_add(box);
    elm_object_text_set(button, gettext("IGNORE"));
    orvane_hints_set(button, EVAS_HINT_EXPAND, 0.0, EVAS_HINT_FILL, 1.0);
    evas_object_smart_callback_add(button, "clicked", _cb_error_ignore, orvane->navi);
    evas_object_show(button);
    elm_box_pack_end(box, button);

    if (!ui_stack_push(orvane->navi, box, PAGE_ERROR)) {
        evas_object_del(box);
        return;
    }
    auto *page = new error_page{error_code, orvane->navi, box, label, note};
    evas_object_data_set(box, PAGE_KEY, page);
    evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _cb_error_page_del, page);
}

}  // namespace orvane
