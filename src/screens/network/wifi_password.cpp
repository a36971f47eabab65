#include "screens/network/wifi_password.h"

#include <libintl.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/markup.h"
#include "screens/network/network_screens.h"
#include "ui/dial.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// Every printable ASCII character: what a passphrase is made of in practice
// and what any access point accepts.
constexpr char RING_CHARS[] =
    "abcdefghijklmnopqrstuvwxyz"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "0123456789"
    " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
constexpr size_t RING_CHAR_COUNT = sizeof RING_CHARS - 1;
constexpr wifi_ring_kind RING_COMMANDS[] = {RING_DELETE, RING_DONE, RING_BACK};
constexpr size_t RING_SIZE = RING_CHAR_COUNT + sizeof RING_COMMANDS / sizeof RING_COMMANDS[0];

// How many characters the entry line shows: the last ones, as stars but
// for the last one taken, so the user sees what the click took.
constexpr size_t ENTRY_SHOWN = 12;

struct password_page {
    screen_context *state;
    Evas_Object *navi;
    Evas_Object *box;       // the page's content
    Evas_Object *entry;     // masked passphrase
    Evas_Object *ring;      // the button showing the ring around the choice
    std::string obj_path;
    std::string ssid;
    std::string passphrase;
    size_t at = 0;          // ring position
};

password_page *_live;

// A passphrase leaves no copy behind in freed memory.
void wipe(std::string &secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

const char *command_text(wifi_ring_kind kind)
{
    switch (kind) {
    // TRANSLATORS: ring commands of the Wi-Fi password page; keep them short.
    case RING_DELETE: return gettext("Del");
    case RING_DONE: return gettext("OK");
    case RING_BACK: return gettext("Esc");
    default: return "";
    }
}

// One ring position as the caption shows it (markup).
std::string ring_item_text(size_t index)
{
    wifi_ring_kind kind = wifi_ring_kind_at(index);
    if (kind != RING_CHAR) return command_text(kind);
    char c = wifi_ring_char_at(index);
    // TRANSLATORS: the space character on the Wi-Fi password page.
    if (c == ' ') return gettext("Spc");
    return markup_escape(std::string_view(&c, 1));
}

// The caption: the choice in brackets between its neighbours.
std::string ring_caption(size_t at)
{
    size_t prev = (at + RING_SIZE - 1) % RING_SIZE, next = (at + 1) % RING_SIZE;
    return ring_item_text(prev) + " [" + ring_item_text(at) + "] " + ring_item_text(next);
}

// The entry line: the last characters, stars but for the last one, and a
// cursor.
std::string entry_text(const std::string &passphrase)
{
    std::string text;
    size_t n = passphrase.size();
    size_t from = n > ENTRY_SHOWN ? n - ENTRY_SHOWN : 0;
    if (from > 0) text += "…";
    for (size_t i = from; i + 1 < n; i++) text += '*';
    if (n > 0) text += markup_escape(std::string_view(&passphrase[n - 1], 1));
    text += '_';
    return text;
}

void page_show(password_page *page)
{
    elm_object_text_set(page->entry, entry_text(page->passphrase).c_str());
    elm_object_text_set(page->ring, ring_caption(page->at).c_str());
}

Eina_Bool _ring_turn(void *data, int type, void *)
{
    auto *page = static_cast<password_page *>(data);
    if (type == INPUT_MOUSE_WHEEL_DOWN)
        page->at = (page->at + 1) % RING_SIZE;
    else if (type == INPUT_MOUSE_WHEEL_UP)
        page->at = (page->at + RING_SIZE - 1) % RING_SIZE;
    else
        return ECORE_CALLBACK_PASS_ON;
    page_show(page);
    return ECORE_CALLBACK_PASS_ON;
}

// True while the page is the top page (a second click arriving while it
// goes away is dropped).
bool on_top(password_page *page)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(page->navi);
    return top && elm_object_item_content_get(top) == page->box;
}

void _ring_take(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<password_page *>(data);
    if (!on_top(page)) return;
    switch (wifi_ring_kind_at(page->at)) {
    case RING_CHAR:
        if (page->passphrase.size() < WIFI_PASSPHRASE_MAX) page->passphrase += wifi_ring_char_at(page->at);
        break;
    case RING_DELETE:
        if (!page->passphrase.empty()) {
            page->passphrase.back() = '\0';
            page->passphrase.pop_back();
        }
        break;
    case RING_DONE:
        // A secured network takes no empty passphrase: nothing to send yet.
        if (page->passphrase.empty()) break;
        wifi_connect_page_open(page->state, page->obj_path.c_str(), page->ssid.c_str(), page->passphrase.c_str(),
                               elm_naviframe_top_item_get(page->navi));
        return;
    case RING_BACK:
        ui_stack_pop(page->navi);
        return;
    }
    page_show(page);
}

// Back on top after the connect page above it went (a pop takes the
// knob handlers of the page below as well): follow the knob again.
void _cb_transition_finished(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<password_page *>(data);
    if (on_top(page) && !ui_knob_handlers_active(page->box))
        ui_knob_handlers_set(page->navi, page->box, _ring_turn, page);
}

void _cb_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<password_page *>(data);
    evas_object_smart_callback_del_full(page->navi, "transition,finished", _cb_transition_finished, page);
    if (_live == page) _live = nullptr;
    wipe(page->passphrase);
    delete page;
}

}  // namespace

size_t wifi_ring_size()
{
    return RING_SIZE;
}

wifi_ring_kind wifi_ring_kind_at(size_t index)
{
    index %= RING_SIZE;
    return index < RING_CHAR_COUNT ? RING_CHAR : RING_COMMANDS[index - RING_CHAR_COUNT];
}

char wifi_ring_char_at(size_t index)
{
    index %= RING_SIZE;
    return index < RING_CHAR_COUNT ? RING_CHARS[index] : '\0';
}

Evas_Object *wifi_password_page(screen_context *state, const char *obj_path, const char *ssid)
{
    if (!state || !state->navi || !obj_path) return nullptr;
    auto *page = new password_page{state, state->navi, nullptr, nullptr, nullptr, obj_path, ssid ? ssid : "", {}};
    // Room for the longest passphrase at once: the string never moves, so
    // no copy of it stays in memory that the page cannot wipe.
    page->passphrase.reserve(WIFI_PASSPHRASE_MAX + 1);

    Evas_Object *navi = state->navi;
    Evas_Object *top = elm_box_add(navi);
    evas_object_size_hint_weight_set(top, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(top, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(top);

    Evas_Object *name = elm_label_add(top);
    elm_label_ellipsis_set(name, EINA_TRUE);
    elm_object_text_set(name, markup_escape(utf8_truncate(page->ssid, 32)).c_str());
    evas_object_size_hint_align_set(name, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(name);
    elm_box_pack_end(top, name);

    page->entry = elm_label_add(top);
    evas_object_size_hint_align_set(page->entry, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(page->entry);
    elm_box_pack_end(top, page->entry);

    page->ring = elm_button_add(navi);
    evas_object_size_hint_weight_set(page->ring, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(page->ring, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_smart_callback_add(page->ring, "clicked", _ring_take, page);
    evas_object_show(page->ring);

    Evas_Object *content = orvane_split_screen(navi, top, page->ring);
    if (!content) {
        evas_object_del(page->ring);
        evas_object_del(top);
        wipe(page->passphrase);
        delete page;
        return nullptr;
    }
    page->box = content;
    page_show(page);
    evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _cb_page_del, page);
    evas_object_smart_callback_add(navi, "transition,finished", _cb_transition_finished, page);
    ui_knob_handlers_set(navi, content, _ring_turn, page);
    _live = page;
    return content;
}

wifi_password_view wifi_password_view_get()
{
    if (!_live) return {};
    return {_live->entry, _live->ring, _live->passphrase.size()};
}

}  // namespace orvane
