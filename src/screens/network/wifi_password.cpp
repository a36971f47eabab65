#include "screens/network/wifi_password.h"

#include <libintl.h>

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/markup.h"
#include "ui/button_def.h"
#include "ui/knob_accel.h"
#include "ui/knob_handlers.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

// Marks a text for the catalogue; it is translated where it is shown.
#define N_(text) text

namespace orvane {

namespace {

// Every printable ASCII character, in four groups: what a passphrase is
// made of in practice and what any access point accepts.
constexpr std::string_view GROUP_CHARS[GROUP_COUNT] = {
    "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "0123456789",
    " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
};
constexpr const char *GROUP_NAMES[GROUP_COUNT] = {"abc", "ABC", "123", "#+="};

// How many characters the entry line shows: the last ones.
constexpr size_t ENTRY_SHOWN = 14;

constexpr const char *PAGE_KEY = "wifi_password";

struct password_page {
    screen_context *state;
    Evas_Object *navi;
    wifi_join_fn join;
    Evas_Object *box = nullptr;     // the page's content
    Evas_Object *entry = nullptr;   // the passphrase (stars unless shown), cursor and length
    Evas_Object *note = nullptr;    // why OK was refused, or why the page came
    Evas_Object *ring = nullptr;    // the button showing the keys around the cursor
    std::string obj_path;
    std::string ssid;
    std::string passphrase;
    wifi_key_group group = GROUP_LOWER;
    size_t anchor[GROUP_COUNT] = {};   // per group: the character the commands stand around
    std::vector<wifi_key> keys;        // the ring shown
    size_t at = 0;                     // the cursor, an index into keys
    bool shown = false;                // the passphrase in clear instead of stars
    knob_accel accel{};
};

// A passphrase leaves no copy behind in freed memory.
void wipe(std::string &secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One key as the ring shows it (markup).
std::string key_text(const password_page *page, const wifi_key &key)
{
    switch (key.kind) {
    case KEY_CHAR:
        // TRANSLATORS: the space character on the Wi-Fi password page; keep it short.
        if (key.c == ' ') return gettext("Spc");
        return markup_escape(std::string_view(&key.c, 1));
    // TRANSLATORS: keys of the Wi-Fi password page; keep them short.
    case KEY_DELETE: return gettext("Del");
    case KEY_DONE: return gettext("OK");
    case KEY_GROUP: return wifi_group_name(key.group);
    case KEY_SHOW: return page->shown ? gettext("Hide") : gettext("Show");
    case KEY_CANCEL: return gettext("Esc");
    }
    return "";
}

// The caption: the group's name, then the key under the cursor in
// brackets between its neighbours.
std::string ring_caption(const password_page *page)
{
    size_t n = page->keys.size();
    if (n == 0) return "";
    size_t prev = (page->at + n - 1) % n, next = (page->at + 1) % n;
    return std::string(wifi_group_name(page->group)) + ": " + key_text(page, page->keys[prev]) + " [" +
           key_text(page, page->keys[page->at]) + "] " + key_text(page, page->keys[next]);
}

// The entry line: the last characters (stars unless shown), the cursor,
// and how many characters there are, so that 63 and 64 can be told apart.
std::string entry_text(const password_page *page)
{
    const std::string &p = page->passphrase;
    size_t n = p.size();
    size_t from = n > ENTRY_SHOWN ? n - ENTRY_SHOWN : 0;
    std::string text = from > 0 ? "…" : "";
    if (page->shown)
        text += markup_escape(std::string_view(p).substr(from));
    else
        text.append(n - from, '*');
    text += "_ ";
    text += std::to_string(n);
    return text;
}

void page_show(password_page *page)
{
    elm_object_text_set(page->entry, entry_text(page).c_str());
    elm_object_text_set(page->ring, ring_caption(page).c_str());
}

// An empty text set on a label that has been laid out leaves its old text
// on screen: a blank line is one space.
void note_show(password_page *page, const char *note)
{
    elm_object_text_set(page->note, note ? gettext(note) : " ");
}

// The ring of the page's group, the cursor on the character the commands
// stand around.
void ring_build(password_page *page)
{
    size_t anchor = page->anchor[page->group];
    page->keys = wifi_ring_of(page->group, anchor);
    char c = GROUP_CHARS[page->group][anchor];
    for (size_t i = 0; i < page->keys.size(); i++)
        if (page->keys[i].kind == KEY_CHAR && page->keys[i].c == c) page->at = i;
}

void ring_turn(password_page *page, int direction)
{
    size_t n = page->keys.size();
    if (n == 0) return;
    int multiplier = knob_accel_detent(&page->accel, input_detent_time(), direction);
    auto keys = static_cast<size_t>(knob_accel_change(1.0, 0.0, static_cast<double>(n), multiplier));
    keys %= n;
    page->at = direction > 0 ? (page->at + keys) % n : (page->at + n - keys) % n;
    page_show(page);
}

Eina_Bool _ring_turn(void *data, int type, void *)
{
    auto *page = static_cast<password_page *>(data);
    if (type == INPUT_MOUSE_WHEEL_DOWN)
        ring_turn(page, 1);
    else if (type == INPUT_MOUSE_WHEEL_UP)
        ring_turn(page, -1);
    return ECORE_CALLBACK_PASS_ON;
}

// True while the page is the top page (a second click arriving while it
// goes away is dropped).
bool on_top(password_page *page)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(page->navi);
    return top && elm_object_item_content_get(top) == page->box;
}

// "Yes" on the question whether to throw the passphrase away: the question
// and the passphrase page go.
void _cb_discard(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<password_page *>(data);
    Eina_List *items = elm_naviframe_items_get(page->navi);
    Eina_List *node;
    void *item;
    EINA_LIST_FOREACH(items, node, item) {
        auto *it = static_cast<Elm_Object_Item *>(item);
        if (elm_object_item_content_get(it) == page->box) ui_stack_page_state_set(it, PAGE_INVALID);
    }
    eina_list_free(items);
    ui_stack_pop(page->navi);
}

void cancel(password_page *page)
{
    if (page->passphrase.empty()) {
        ui_stack_pop(page->navi);
        return;
    }
    // The layout reads the definition only while it builds the page.
    button_def yes{nullptr, N_("Yes"), {_cb_discard, {page}, "discard passphrase"}, nullptr};
    Evas_Object *ask = orvane_menu_confirm(page->navi, N_("Discard the passphrase?"), N_("No"), &yes);
    if (ask) ui_stack_push(page->navi, ask, ui_stack_kind_opened(page->navi, PAGE_NORMAL));
}

void _ring_take(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<password_page *>(data);
    if (!on_top(page) || page->keys.empty()) return;
    const wifi_key key = page->keys[page->at];
    switch (key.kind) {
    case KEY_CHAR:
        if (page->passphrase.size() >= WIFI_PASSPHRASE_MAX) {
            note_show(page, N_("No more than 64"));
            break;
        }
        page->passphrase += key.c;
        page->anchor[page->group] = GROUP_CHARS[page->group].find(key.c);
        ring_build(page);
        note_show(page, nullptr);
        break;
    case KEY_DELETE:
        if (!page->passphrase.empty()) {
            page->passphrase.back() = '\0';
            page->passphrase.pop_back();
        }
        note_show(page, nullptr);
        break;
    case KEY_GROUP:
        page->group = key.group;
        ring_build(page);
        break;
    case KEY_SHOW:
        page->shown = !page->shown;
        break;
    case KEY_CANCEL:
        cancel(page);
        return;
    case KEY_DONE:
        if (const char *refusal = wifi_passphrase_refusal(page->passphrase)) {
            note_show(page, refusal);
            break;
        }
        note_show(page, nullptr);
        if (page->join)
            page->join(page->state, page->obj_path.c_str(), page->ssid.c_str(), page->passphrase.c_str(),
                       elm_naviframe_top_item_get(page->navi));
        return;
    }
    page_show(page);
}

// Back on top after a page above it went (a pop takes the knob handlers of
// the page below as well): follow the knob again.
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
    wipe(page->passphrase);
    delete page;
}

Evas_Object *line_add(Evas_Object *box)
{
    Evas_Object *label = elm_label_add(box);
    elm_label_ellipsis_set(label, EINA_TRUE);
    evas_object_size_hint_weight_set(label, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(label, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(label);
    elm_box_pack_end(box, label);
    return label;
}

}  // namespace

const char *wifi_group_name(wifi_key_group group)
{
    return group < GROUP_COUNT ? GROUP_NAMES[group] : "";
}

std::vector<wifi_key> wifi_ring_of(wifi_key_group group, size_t anchor)
{
    if (group >= GROUP_COUNT) return {};
    std::string_view chars = GROUP_CHARS[group];
    anchor = std::min(anchor, chars.size() - 1);
    auto next = [group](int k) { return static_cast<wifi_key_group>((group + k) % GROUP_COUNT); };
    auto ch = [](char c) { return wifi_key{KEY_CHAR, c, GROUP_LOWER}; };
    auto cmd = [](wifi_key_kind kind) { return wifi_key{kind, '\0', GROUP_LOWER}; };
    auto grp = [](wifi_key_group g) { return wifi_key{KEY_GROUP, '\0', g}; };
    std::vector<wifi_key> keys;
    keys.reserve(chars.size() + 7);
    for (size_t i = 0; i < anchor; i++) keys.push_back(ch(chars[i]));
    // One detent either side of the character: Delete and OK; two: the
    // next group and the one before it; three: the one left.
    keys.push_back(grp(next(3)));
    keys.push_back(cmd(KEY_DELETE));
    keys.push_back(ch(chars[anchor]));
    keys.push_back(cmd(KEY_DONE));
    keys.push_back(grp(next(1)));
    keys.push_back(grp(next(2)));
    for (size_t i = anchor + 1; i < chars.size(); i++) keys.push_back(ch(chars[i]));
    keys.push_back(cmd(KEY_SHOW));
    keys.push_back(cmd(KEY_CANCEL));
    return keys;
}

const char *wifi_passphrase_refusal(std::string_view passphrase)
{
    size_t n = passphrase.size();
    if (n == 0) return N_("Enter the passphrase");
    for (char c : passphrase)
        if (c < 0x20 || c > 0x7e) return N_("Letters, digits, symbols");
    if (n < 8) return N_("At least 8 characters");
    if (n <= 63) return nullptr;
    if (n == 64 && std::all_of(passphrase.begin(), passphrase.end(), is_hex)) return nullptr;
    if (n == 64) return N_("64 only as hex digits");
    return N_("No more than 64");
}

Evas_Object *wifi_password_page(screen_context *state, const char *obj_path, const char *ssid, wifi_join_fn join,
                                const char *note)
{
    if (!state || !state->navi || !obj_path) return nullptr;
    auto *page = new password_page{state, state->navi, join};
    page->obj_path = obj_path;
    page->ssid = ssid ? ssid : "";
    // Room for the longest passphrase at once: the string never moves, so
    // no copy of it stays in memory that the page cannot wipe.
    page->passphrase.reserve(WIFI_PASSPHRASE_MAX + 1);

    Evas_Object *navi = state->navi;
    Evas_Object *top = elm_box_add(navi);
    evas_object_size_hint_weight_set(top, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(top, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(top);

    Evas_Object *name = line_add(top);
    elm_object_text_set(name, markup_escape(utf8_truncate(page->ssid, 32)).c_str());
    page->entry = line_add(top);
    page->note = line_add(top);

    page->ring = elm_button_add(navi);
    evas_object_size_hint_weight_set(page->ring, EVAS_HINT_EXPAND, 0);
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
    ring_build(page);
    page_show(page);
    note_show(page, note);
    evas_object_data_set(content, PAGE_KEY, page);
    evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _cb_page_del, page);
    evas_object_smart_callback_add(navi, "transition,finished", _cb_transition_finished, page);
    ui_knob_handlers_set(navi, content, _ring_turn, page);
    return content;
}

void wifi_password_note_set(Evas_Object *content, const char *note)
{
    auto *page = content ? static_cast<password_page *>(evas_object_data_get(content, PAGE_KEY)) : nullptr;
    if (page) note_show(page, note);
}

wifi_password_view wifi_password_view_get(Evas_Object *navi)
{
    const password_page *page = nullptr;
    Eina_List *items = navi ? elm_naviframe_items_get(navi) : nullptr;
    Eina_List *node;
    void *item;
    EINA_LIST_REVERSE_FOREACH(items, node, item) {
        Evas_Object *content = elm_object_item_content_get(static_cast<Elm_Object_Item *>(item));
        page = content ? static_cast<const password_page *>(evas_object_data_get(content, PAGE_KEY)) : nullptr;
        if (page) break;
    }
    eina_list_free(items);
    if (!page) return {};
    return {page->entry, page->ring, page->note, page->passphrase.size(), page->keys, page->at, page->group};
}

}  // namespace orvane
