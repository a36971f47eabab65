#include "screens/network/network_screens.h"

#include <Ecore.h>

#include <libintl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screens/buttons.h"
#include "core/dbus_util.h"
#include "core/log.h"
#include "screens/menu_list.h"
#include "screens/message_page.h"
#include "network/network.h"
#include "ui/item_list.h"
#include "ui/pooled_list.h"
#include "ui/layouts.h"
#include "ui/text_scroller.h"
#include "core/markup.h"
#include "ui/ui_stack.h"
#include "screens/network/wifi_password.h"

// Marks a text for the catalogue; the list builder translates it.
#define N_(text) text

namespace orvane {

namespace {

struct wifi_page;
struct connect_page;

// What the network pages of one naviframe share: the record hangs on the
// naviframe, and each page registered in it holds it too, so that it
// outlives whichever of them goes last.
struct network_pages {
    std::vector<wifi_page *> wifi_pages;   // the Wi-Fi list pages alive: their footers follow new lists
    connect_page *connect = nullptr;       // the live connect page, which follows the list and the reply
    bool switched = false;                 // a switch was worked here: a refusal is told over these pages
    double connect_timeout = 30.0;         // how long a connect page waits for an outcome
};

constexpr const char *PAGES_KEY = "network_pages";

void _network_pages_navi_del(void *data, Evas *, Evas_Object *navi, void *)
{
    evas_object_data_del(navi, PAGES_KEY);
    delete static_cast<std::shared_ptr<network_pages> *>(data);
}

// The naviframe's hold on its record, when it has one.
std::shared_ptr<network_pages> *network_pages_held(Evas_Object *navi)
{
    return navi ? static_cast<std::shared_ptr<network_pages> *>(evas_object_data_get(navi, PAGES_KEY)) : nullptr;
}

// The record of navi, made on first use; null without a naviframe.
std::shared_ptr<network_pages> network_pages_of(Evas_Object *navi)
{
    if (!navi) return nullptr;
    if (std::shared_ptr<network_pages> *held = network_pages_held(navi)) return *held;
    auto *held = new std::shared_ptr<network_pages>(std::make_shared<network_pages>());
    evas_object_data_set(navi, PAGES_KEY, held);
    evas_object_event_callback_add(navi, EVAS_CALLBACK_DEL, _network_pages_navi_del, held);
    return *held;
}

// The record of navi when it has one (a lookup makes none).
network_pages *network_pages_find(Evas_Object *navi)
{
    std::shared_ptr<network_pages> *held = network_pages_held(navi);
    return held ? held->get() : nullptr;
}

// Everything a Wi-Fi list page's rows point to: one record per Wi-Fi entry
// and the network array the entries live in. It hangs on the page's list
// and goes with it.
struct wifi_page {
    screen_context *state;
    std::shared_ptr<const network_list> networks;
    std::vector<_wifilist_data> rows;
    Evas_Object *footer;   // the page's footer: the focused network's state
    size_t focus;          // the focused entry (0: Return)
    std::shared_ptr<network_pages> pages;   // where the page is registered, when it is
};

void _wifi_footer_del_cb(void *data, Evas *, Evas_Object *, void *)
{
    static_cast<wifi_page *>(data)->footer = nullptr;
}

void _wifi_page_del_cb(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<wifi_page *>(data);
    if (page->pages) std::erase(page->pages->wifi_pages, page);
    if (page->footer) evas_object_event_callback_del_full(page->footer, EVAS_CALLBACK_DEL, _wifi_footer_del_cb, page);
    delete page;
}

// The entry of the current list for the network a row stands for: the
// page's rows point into the list it was built from, which may be older.
// The row's own entry when the current list no longer has it.
const network_data *wifi_fresh(const network_data *n)
{
    const network_data *current = network_current();
    if (!n || !n->obj_path || !current) return n;
    for (const network_data *c = current; c->obj_path; c++)
        if (c == n || strcmp(c->obj_path, n->obj_path) == 0) return c;
    return n;
}

bool state_is(const network_data *n, const char *state)
{
    return strncmp(n->state, state, sizeof n->state) == 0;
}

// What a row's footer says about its network.
const char *wifi_state_text(const network_data *n)
{
    if (state_is(n, "online")) return gettext("Connected, online");
    if (state_is(n, "ready")) return gettext("Connected");
    if (state_is(n, "association") || state_is(n, "configuration")) return gettext("Connecting");
    if (state_is(n, "disconnect")) return gettext("Disconnecting");
    if (state_is(n, "failure")) return gettext("Connection failed");
    if (n->favorite) return gettext("Saved, not connected");
    return n->secured ? gettext("Secured, not saved") : gettext("Open, not saved");
}

void wifi_footer_show(wifi_page *page)
{
    if (!page->footer) return;
    if (page->focus == 0 || page->focus > page->rows.size()) {
        // (An empty text would leave the last one on screen.)
        elm_object_text_set(page->footer, " ");
        return;
    }
    elm_object_text_set(page->footer, wifi_state_text(wifi_fresh(page->rows[page->focus - 1].network)));
}

void _wifi_focused(void *data, size_t index)
{
    auto *page = static_cast<wifi_page *>(data);
    page->focus = index;
    wifi_footer_show(page);
}

// The list's entries: "Return", then one per Wi-Fi network in reply order.
size_t _wifi_count(void *data)
{
    return 1 + static_cast<wifi_page *>(data)->rows.size();
}

std::string _wifi_label(void *data, size_t index)
{
    auto *page = static_cast<wifi_page *>(data);
    if (index == 0) return gettext("Return");
    if (index > page->rows.size()) return "";
    const network_data *n = page->rows[index - 1].network;
    // SSIDs come from the air: they must not become markup.
    return markup_escape(std::string_view(n->ssid, strnlen(n->ssid, sizeof n->ssid)));
}

const char *_wifi_icon(void *, size_t index)
{
    return index == 0 ? "user-home" : nullptr;
}

// The network's mark: its strength in four steps, with a lock when it
// takes a passphrase.
const char *wifi_mark_name(const network_data *n)
{
    static constexpr const char *open[] = {"orvane-wifi-1", "orvane-wifi-2", "orvane-wifi-3", "orvane-wifi-4"};
    static constexpr const char *locked[] = {"orvane-wifi-1-lock", "orvane-wifi-2-lock", "orvane-wifi-3-lock",
                                             "orvane-wifi-4-lock"};
    size_t step = std::min<size_t>(n->strength, 100) * 4 / 101;   // 0-25, 26-50, 51-75, 76-100
    return n->secured ? locked[step] : open[step];
}

const char *_wifi_mark(void *data, size_t index)
{
    auto *page = static_cast<wifi_page *>(data);
    if (index == 0 || index > page->rows.size()) return nullptr;
    return wifi_mark_name(wifi_fresh(page->rows[index - 1].network));
}

void _wifi_chosen(void *data, size_t index)
{
    auto *page = static_cast<wifi_page *>(data);
    if (index == 0) {
        _cb_content_prev_set(page->state, nullptr, nullptr);
        return;
    }
    if (index <= page->rows.size()) _cb_select_wifi(&page->rows[index - 1], nullptr, nullptr);
}

void _power_set(void *data, Evas_Object *obj, const char *member)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !obj) return;
    if (std::shared_ptr<network_pages> pages = network_pages_of(state->navi)) pages->switched = true;
    network_power_set(member, elm_check_state_get(obj));
}

// The listener's data is the screen context: a refusal is told over its
// pages once a switch was worked there.
void _power_refused(void *data, const char *, const char *reason)
{
    auto *state = static_cast<screen_context *>(data);
    network_pages *pages = state ? network_pages_find(state->navi) : nullptr;
    if (pages && pages->switched)
        message_page_push(state->navi, gettext("Could not switch"), reason, MESSAGE_OK_BACK);
}

// A switch's state came: its row record (the getter's and the signal's
// data) follows, and so does its check while the row is shown.
void _power_shown(void *, void *subscriber, bool on)
{
    auto *item = static_cast<list_item *>(subscriber);
    if (!item) return;
    item->state = on;
    if (item->_widget) elm_check_state_set(item->_widget, on);
}

const char *tech_name(network_tech tech)
{
    switch (tech) {
    case TECH_ETHERNET: return "Ethernet";
    case TECH_WIFI: return "WiFi";
    default: return "";
    }
}

}  // namespace

void _set_ethernet_power_cb(void *data, Evas_Object *obj, void *)
{
    _power_set(data, obj, NETWORK_ETHERNET.set);
}

void _set_wifi_power_cb(void *data, Evas_Object *obj, void *)
{
    _power_set(data, obj, NETWORK_WIFI.set);
}

void _set_hotspot_power_cb(void *data, Evas_Object *obj, void *)
{
    _power_set(data, obj, NETWORK_HOTSPOT.set);
}

std::string parse_networks_for_display(const network_data *networks)
{
    if (!networks || !networks->obj_path) return "";
    // The networks in range that are not joined have no address: only the
    // entries that have one are listed.
    std::string text;
    for (const network_data *n = networks; n->obj_path; n++) {
        std::string_view ipv4(n->ipv4, strnlen(n->ipv4, sizeof n->ipv4));
        std::string_view ipv6(n->ipv6, strnlen(n->ipv6, sizeof n->ipv6));
        std::string_view address = !ipv4.empty() ? ipv4 : ipv6;
        if (address.empty()) continue;
        if (!text.empty()) text += "<br>";
        text += tech_name(n->tech);
        text += " IP: ";
        // Addresses come from the service: they must not become markup.
        text += markup_escape(address);
    }
    return text.empty() ? gettext("Not connected") : text;
}

void _but_network_info_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !state->navi) return;

    // One line per service: as many services as the network has scroll
    // with the knob instead of lengthening the window.
    std::string text = parse_networks_for_display(network_current());
    Evas_Object *label = ui_text_scroller(state->navi, state->navi, text.c_str());

    Evas_Object *button = elm_button_add(state->navi);
    elm_object_text_set(button, gettext(but_return.text ? but_return.text : "RETURN"));
    Evas_Smart_Cb func = but_return.cb.func ? but_return.cb.func : _cb_content_prev_set;
    void *func_data = but_return.cb.func && but_return.cb.data ? but_return.cb.data : state;
    evas_object_smart_callback_add(button, "clicked", func, func_data);
    evas_object_show(button);

    ui_stack_push(state->navi, orvane_split_screen(state->navi, label, button),
                  ui_stack_kind_opened(state->navi, PAGE_NORMAL));
}

menu_def *menu_wifi_list(screen_context *)
{
    // One description serves every Wi-Fi page: it has no rows and the
    // builder reads it only while building. The builder translates the title.
    static menu_def wifi_list{};
    static menu_entry_def no_rows[1]{};
    wifi_list.title = N_("Wifi Networks");
    wifi_list.type = LIST_WIFI;
    wifi_list.data = nullptr;
    wifi_list.dir = dir_entry_def{nullptr, nullptr};
    wifi_list.entry = no_rows;
    return &wifi_list;
}

void _network_wifi_manage_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !state->navi) return;
    Evas_Object *page = menu_widget_list(state, state->navi, menu_wifi_list(state));
    if (page) ui_stack_push(state->navi, page, ui_stack_kind_opened(state->navi, PAGE_NORMAL));
}

Evas_Object *network_wifi_list_add(screen_context *state, Evas_Object *parent)
{
    return network_wifi_list_of(state, parent, network_current());
}

void network_screens_list_source_register()
{
    auto rows = [](screen_context *state, Evas_Object *parent, menu_def *) {
        return network_wifi_list_add(state, parent);
    };
    menu_list_source_set(LIST_WIFI, menu_list_source{nullptr, rows});
}

Evas_Object *network_wifi_list_of(screen_context *state, Evas_Object *parent, const network_data *networks)
{
    if (!state || !parent) return nullptr;
    auto *page = new wifi_page{state, nullptr, {}, state->footer, 0, nullptr};
    if (networks) {
        page->networks = network_list_ref(networks);
        size_t wifi = 0;
        for (const network_data *n = networks; n->obj_path; n++)
            if (n->tech == TECH_WIFI) wifi++;
        page->rows.reserve(wifi);
        for (const network_data *n = networks; n->obj_path; n++)
            if (n->tech == TECH_WIFI) page->rows.push_back(_wifilist_data{state, n});
    }
    Evas_Object *list =
        pooled_list_add(parent, {_wifi_count, _wifi_label, _wifi_icon, _wifi_chosen, _wifi_focused, page, _wifi_mark});
    if (!list) {
        delete page;
        return nullptr;
    }
    page->pages = network_pages_of(state->navi);
    if (page->pages) page->pages->wifi_pages.push_back(page);
    if (page->footer) evas_object_event_callback_add(page->footer, EVAS_CALLBACK_DEL, _wifi_footer_del_cb, page);
    evas_object_event_callback_add(list, EVAS_CALLBACK_FREE, _wifi_page_del_cb, page);
    wifi_footer_show(page);
    return list;
}

void _cb_select_wifi(void *data, Evas_Object *, void *)
{
    auto *row = static_cast<_wifilist_data *>(data);
    if (!row || !row->orvane || !row->orvane->navi) return;
    screen_context *state = row->orvane;
    const network_data *n = wifi_fresh(row->network);
    std::string ssid = n ? std::string(n->ssid, strnlen(n->ssid, sizeof n->ssid)) : "";
    // A network the service keeps (or is joined to) is joined with the
    // passphrase the service holds: the request's passphrase stays empty.
    bool known = n && (n->favorite || state_is(n, "online") || state_is(n, "ready"));
    if (n && n->secured && n->obj_path && !known) {
        printf("Wifi password for a secured network\n");
        ui_stack_push(state->navi, wifi_password_page(state, n->obj_path, ssid.c_str(), wifi_connect_page_open),
                      ui_stack_kind_opened(state->navi, PAGE_NORMAL));
        return;
    }
    wifi_connect_page_open(state, n ? n->obj_path : nullptr, ssid.c_str(), "", nullptr);
}

namespace {

enum connect_outcome { CONNECT_WAITING, CONNECT_DONE, CONNECT_FAILED, CONNECT_TIMED_OUT };

// The live connect page: it follows the service's state for its network.
struct connect_page {
    screen_context *state;
    Evas_Object *navi;
    Evas_Object *content;
    Evas_Object *status;
    std::string obj_path;
    std::string ssid;
    Evas_Object *password_page;   // the passphrase page below, while it lives
    Ecore_Timer *timeout;
    unsigned long lists_before;   // list requests sent before the connect request
    bool secured;                 // the network takes a passphrase
    bool saved_join;              // sent without a passphrase, for a secured network
    bool key_refused;             // the service says the passphrase is wrong
    connect_outcome outcome;
    std::shared_ptr<network_pages> pages;   // the record the page is the live connect page of
};

void status_show(connect_page *page)
{
    const char *text = page->outcome == CONNECT_WAITING ? gettext("Attempting to connect to Wifi:")
                       : page->outcome == CONNECT_DONE  ? gettext("Connected to Wifi:")
                       : page->key_refused              ? gettext("Passphrase refused by:")
                       : page->outcome == CONNECT_FAILED ? gettext("Could not connect to:")
                                                         : gettext("No answer from Wifi:");
    elm_object_text_set(page->status, text);
}

void connect_outcome_set(connect_page *page, connect_outcome outcome)
{
    if (page->outcome != CONNECT_WAITING) return;
    page->outcome = outcome;
    if (page->timeout) {
        ecore_timer_del(page->timeout);
        page->timeout = nullptr;
    }
    status_show(page);
    INF("Wifi connect %s", outcome == CONNECT_DONE ? "succeeded" : outcome == CONNECT_FAILED ? "failed" : "timed out");
}

// The service's errors that say the passphrase is wrong.
bool key_error(const network_data *n)
{
    return strncmp(n->error, "invalid-key", sizeof n->error) == 0 ||
           strncmp(n->error, "auth-failed", sizeof n->error) == 0;
}

// The page's network in networks, when that list was asked for after the
// connect request went out (a list asked for earlier may show the network
// as it was before the request); null otherwise.
const network_data *connect_entry(connect_page *page, const network_data *networks)
{
    if (!networks || network_list_answered() <= page->lists_before) return nullptr;
    for (const network_data *n = networks; n->obj_path; n++)
        if (page->obj_path == n->obj_path) return n;
    return nullptr;
}

// A list came: the network online or ready is joined, whether or not the
// reply has come; a failure says whether the passphrase was the cause.
void connect_follow(connect_page *page, const network_data *networks)
{
    const network_data *n = connect_entry(page, networks);
    if (!n) return;
    if (state_is(n, "failure") && key_error(n) && page->outcome != CONNECT_DONE && !page->key_refused) {
        page->key_refused = true;
        if (page->outcome != CONNECT_WAITING) status_show(page);
    }
    if (page->outcome != CONNECT_WAITING) return;
    if (state_is(n, "ready") || state_is(n, "online"))
        connect_outcome_set(page, CONNECT_DONE);
    else if (state_is(n, "failure"))
        connect_outcome_set(page, CONNECT_FAILED);
}

Eina_Bool _connect_timeout_cb(void *data)
{
    auto *page = static_cast<connect_page *>(data);
    page->timeout = nullptr;
    connect_outcome_set(page, CONNECT_TIMED_OUT);
    return ECORE_CALLBACK_CANCEL;
}

void _cb_password_page_del(void *data, Evas *, Evas_Object *, void *)
{
    static_cast<connect_page *>(data)->password_page = nullptr;
}

void _cb_connect_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<connect_page *>(data);
    if (page->timeout) ecore_timer_del(page->timeout);
    if (page->password_page)
        evas_object_event_callback_del_full(page->password_page, EVAS_CALLBACK_DEL, _cb_password_page_del, page);
    if (page->pages && page->pages->connect == page) page->pages->connect = nullptr;
    delete page;
}

void item_invalidate(Evas_Object *navi, Evas_Object *content)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    Eina_List *node;
    void *item;
    EINA_LIST_FOREACH(items, node, item) {
        auto *it = static_cast<Elm_Object_Item *>(item);
        if (elm_object_item_content_get(it) == content) ui_stack_page_state_set(it, PAGE_INVALID);
    }
    eina_list_free(items);
}

// "Ok": back to the Wi-Fi list; a passphrase page below goes too once the
// network is joined, and is shown again to correct the passphrase otherwise.
// A saved passphrase the service refused asks for the passphrase: the
// passphrase page comes in place of this one.
void _cb_connect_ok(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<connect_page *>(data);
    Elm_Object_Item *top = elm_naviframe_top_item_get(page->navi);
    if (!top || elm_object_item_content_get(top) != page->content) return;
    if (page->outcome == CONNECT_DONE && page->password_page) item_invalidate(page->navi, page->password_page);
    if (page->outcome == CONNECT_FAILED && page->key_refused && page->password_page)
        wifi_password_note_set(page->password_page, N_("Passphrase refused"));
    if (page->outcome == CONNECT_FAILED && page->key_refused && !page->password_page && page->saved_join) {
        Evas_Object *ask = wifi_password_page(page->state, page->obj_path.c_str(), page->ssid.c_str(),
                                              wifi_connect_page_open, N_("Saved passphrase refused"));
        if (ask) {
            item_invalidate(page->navi, page->content);
            ui_stack_push(page->navi, ask, ui_stack_kind_opened(page->navi, PAGE_NORMAL));
            return;
        }
    }
    ui_stack_pop(page->navi);
}

void _connect_replied(void *data, const char *obj_path, bool accepted)
{
    auto *state = static_cast<screen_context *>(data);
    network_pages *pages = state ? network_pages_find(state->navi) : nullptr;
    connect_page *page = pages ? pages->connect : nullptr;
    if (!page || !obj_path || page->obj_path != obj_path) return;
    // The reply true says the network is joined; false or an error that
    // it is not. A list may have told it already.
    connect_outcome_set(page, accepted ? CONNECT_DONE : CONNECT_FAILED);
    // A failure the current list explains: a wrong passphrase.
    if (!accepted) connect_follow(page, network_current());
}

void _list_changed(void *data, const network_data *networks)
{
    auto *state = static_cast<screen_context *>(data);
    network_pages *pages = state ? network_pages_find(state->navi) : nullptr;
    if (!pages) return;
    for (wifi_page *page : pages->wifi_pages) wifi_footer_show(page);
    if (pages->connect) connect_follow(pages->connect, networks);
}

}  // namespace

void wifi_connect_page_open(screen_context *state, const char *obj_path, const char *ssid, const char *passphrase,
                            Elm_Object_Item *password_item)
{
    if (!state || !state->navi) return;
    Evas_Object *navi = state->navi;

    Evas_Object *box = elm_box_add(navi);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(box);
    // Both lines wrap within the page: the caption between its words, a
    // long network name wherever it must.
    Evas_Object *title = elm_label_add(box);
    elm_label_line_wrap_set(title, ELM_WRAP_MIXED);
    elm_label_wrap_width_set(title, TEXT_SCROLLER_WRAP_WIDTH);
    evas_object_size_hint_weight_set(title, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(title, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(title, gettext("Attempting to connect to Wifi:"));
    evas_object_show(title);
    elm_box_pack_end(box, title);
    // The SSID wraps below the title; a long one scrolls with the knob
    // rather than lengthening the page.
    std::string name = markup_escape(utf8_truncate(ssid ? ssid : "", 32));
    if (Evas_Object *scroller = ui_text_scroller(box, navi, name.c_str())) elm_box_pack_end(box, scroller);

    Evas_Object *ok = elm_button_add(navi);
    elm_object_text_set(ok, gettext("Ok"));
    evas_object_show(ok);

    Evas_Object *content = orvane_split_screen(navi, box, ok);
    if (!content) {
        evas_object_del(ok);
        evas_object_del(box);
        return;
    }
    auto *page = new connect_page{state,   navi,    content, title, obj_path ? obj_path : "", ssid ? ssid : "",
                                  nullptr, nullptr, network_list_sent(), false, false, false, CONNECT_WAITING,
                                  network_pages_of(navi)};
    evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _cb_connect_page_del, page);
    evas_object_smart_callback_add(ok, "clicked", _cb_connect_ok, page);
    if (password_item) {
        page->password_page = elm_object_item_content_get(password_item);
        if (page->password_page)
            evas_object_event_callback_add(page->password_page, EVAS_CALLBACK_DEL, _cb_password_page_del, page);
    }
    if (!ui_stack_push(navi, content, ui_stack_kind_opened(navi, PAGE_NORMAL))) {
        evas_object_del(content);
        return;
    }
    page->pages->connect = page;

    network_data target{};
    target.obj_path = obj_path ? const_cast<char *>(obj_path) : nullptr;
    for (const network_data *n = network_current(); n && n->obj_path && obj_path; n++)
        if (strcmp(n->obj_path, obj_path) == 0) page->secured = n->secured;
    page->saved_join = page->secured && (!passphrase || !*passphrase);
    page->lists_before = network_list_sent();
    if (!network_connect_wifi(&target, passphrase)) {
        connect_outcome_set(page, CONNECT_FAILED);
        return;
    }
    page->timeout = ecore_timer_add(page->pages->connect_timeout, _connect_timeout_cb, page);
}

void wifi_connect_timeout_set(Evas_Object *navi, double seconds)
{
    if (std::shared_ptr<network_pages> pages = network_pages_of(navi))
        pages->connect_timeout = seconds > 0 ? seconds : 30.0;
}

network_listener network_screens_listener(screen_context *state)
{
    return network_listener{_list_changed, _power_shown, state, _connect_replied, _power_refused};
}

}  // namespace orvane
