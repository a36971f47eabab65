// The pages behind the NETWORK menu, with real widgets and the simulated
// network service on the test's private bus.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not installed with g++ 12).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <Elementary.h>
#include <gtest/gtest.h>

#include "screens/buttons.h"
#include "screens/menu_list.h"
#include "fake_network.h"
#include "harness.h"
#include "network/network.h"
#include "screens/network/network_screens.h"
#include "screens/network/wifi_password.h"
#include "ui/pooled_list.h"
#include "core/markup.h"
#include "navi_fixture.h"
#include "network_fixture.h"
#include "ui/item_list.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// Memory in use by the process's allocator.
size_t allocated_bytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A window with a naviframe holding a bottom page, and the network client
// wired to the fake service.
struct NetworkScreens : NetworkFixture {
    TestWindow w;
    Evas_Object *navi = nullptr;
    Evas_Object *knob = nullptr;
    button_cb saved_return{};

    void SetUp() override
    {
        NetworkFixture::SetUp();
        navi = test_navi_add(w.win);
        // The knob catcher over everything, as start-up lays it.
        knob = input_catcher_add(w.win);
        Evas_Object *bottom = elm_label_add(navi);
        elm_object_text_set(bottom, "bottom");
        ui_stack_push(navi, bottom, PAGE_BOTTOM);
        state.navi = navi;
        // As start-up wires it: RETURN goes back with the application state.
        saved_return = but_return.cb;
        but_return.cb.data = &state;
        network_screens_list_source_register();
        ui_settle();
    }

    void TearDown() override
    {
        but_return.cb = saved_return;
        evas_object_del(knob);
        evas_object_del(navi);
        ui_settle();
        NetworkFixture::TearDown();
    }

    Evas_Object *top() const
    {
        Elm_Object_Item *item = elm_naviframe_top_item_get(navi);
        return item ? elm_object_item_content_get(item) : nullptr;
    }

    size_t depth() const
    {
        Eina_List *items = elm_naviframe_items_get(navi);
        size_t n = eina_list_count(items);
        eina_list_free(items);
        return n;
    }

    // The rows of the item list on a page, in the order they are shown.
    static std::vector<Evas_Object *> rows_of(Evas_Object *page)
    {
        std::vector<Evas_Object *> out;
        auto scrollers = find_widgets(page, "Elm_Scroller");
        if (scrollers.empty()) return out;
        auto *box = static_cast<Evas_Object *>(evas_object_data_get(scrollers[0], "content"));
        Eina_List *children = elm_box_children_get(box);
        Eina_List *node;
        void *child;
        EINA_LIST_FOREACH(children, node, child) out.push_back(static_cast<Evas_Object *>(child));
        eina_list_free(children);
        return out;
    }

    // The labels of every entry of the page's list, on screen or not; the
    // rows on screen must show the entries they stand for.
    static std::vector<std::string> labels_of(Evas_Object *page)
    {
        std::vector<std::string> out;
        auto scrollers = find_widgets(page, "Elm_Scroller");
        if (scrollers.empty() || !pooled_list_is(scrollers[0])) {
            for (Evas_Object *row : rows_of(page)) out.push_back(text_of(row));
            return out;
        }
        Evas_Object *list = scrollers[0];
        for (size_t i = 0; i < pooled_list_count(list); i++) out.push_back(pooled_list_label_at(list, i));
        std::vector<Evas_Object *> rows = rows_of(page);
        size_t top = pooled_list_top_get(list);
        for (size_t i = 0; i < rows.size(); i++) {
            EXPECT_LT(top + i, out.size());
            if (top + i < out.size() && pooled_list_focus_get(list) != top + i) {
                EXPECT_EQ(text_of(rows[i]), out[top + i]);
            }
        }
        return out;
    }

    // Turns the knob until widget has the focus, then clicks.
    void press(Evas_Object *widget)
    {
        for (int i = 0; i < 40 && elm_object_focused_object_get(w.win) != widget; i++) {
            feed_wheel(w.win, 1);
            ui_settle(0);
        }
        ASSERT_EQ(elm_object_focused_object_get(w.win), widget) << text_of(widget);
        feed_key(w.win, "Return");
        ui_settle();
    }

    void open_wifi_list()
    {
        size_t before = depth();
        _network_wifi_manage_cb(&state, nullptr, nullptr);
        ASSERT_EQ(depth(), before + 1);
        ui_settle();   // the push transition
    }

    // Pops the top page once its push has ended (the naviframe drops a pop
    // asked for during a push).
    void go_back()
    {
        ui_settle();
        size_t before = depth();
        ASSERT_TRUE(ui_stack_pop(navi));
        ASSERT_TRUE(run_until([&] { return depth() == before - 1; }));
        ui_settle();
    }
};

fake_network_service service(const std::string &path, const std::string &tech, const std::string &ssid,
                             const std::string &ipv4)
{
    fake_network_service s;
    s.obj_path = path;
    s.tech = tech;
    s.ssid = ssid;
    s.ipv4 = ipv4;
    return s;
}

network_data entry(char *path, network_tech tech, const char *ipv4, const char *ssid = "")
{
    network_data n{};
    n.obj_path = path;
    n.tech = tech;
    strncpy(n.ipv4, ipv4, sizeof n.ipv4 - 1);
    strncpy(n.ssid, ssid, sizeof n.ssid - 1);
    return n;
}

network_data ipv6_only(char *path)
{
    network_data n = entry(path, TECH_ETHERNET, "");
    strcpy(n.ipv6, "fd00::7");
    return n;
}

}  // namespace

TEST(NetworkInfoText, OneLinePerEntryWithItsIPv4Address)
{
    char p1[] = "/s/1", p2[] = "/s/2", p3[] = "/s/3";
    struct row {
        const char *name;
        std::vector<network_data> list;   // without the end marker
        const char *want;                 // null: no text
    };
    const std::vector<row> rows = {
        {"empty list", {}, nullptr},
        {"ethernet then wifi",
         {entry(p1, TECH_ETHERNET, "192.168.1.10"), entry(p2, TECH_WIFI, "10.0.0.5", "home")},
         "Ethernet IP: 192.168.1.10<br>WiFi IP: 10.0.0.5"},
        {"unknown technology", {entry(p1, TECH_UNKNOWN, "172.16.0.3")}, " IP: 172.16.0.3"},
        {"no address", {entry(p1, TECH_WIFI, "")}, "Not connected"},
        {"only the entries with an address",
         {entry(p1, TECH_WIFI, ""), entry(p2, TECH_WIFI, "10.0.0.5"), entry(p3, TECH_ETHERNET, "1.2.3.4")},
         "WiFi IP: 10.0.0.5<br>Ethernet IP: 1.2.3.4"},
        {"none has an address",
         {entry(p1, TECH_WIFI, ""), entry(p2, TECH_UNKNOWN, ""), entry(p3, TECH_ETHERNET, "")},
         "Not connected"},
        {"an IPv6 address only", {ipv6_only(p1)}, "Ethernet IP: fd00::7"},
        {"markup in an address", {entry(p1, TECH_ETHERNET, "<b>&x</b>")}, "Ethernet IP: &lt;b&gt;&amp;x&lt;/b&gt;"},
    };
    EXPECT_EQ(parse_networks_for_display(nullptr), "");
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<network_data> list = r.list;
        list.push_back(network_data{});
        std::string text = parse_networks_for_display(list.data());
        if (!r.want) {
            EXPECT_EQ(text, "");
        } else {
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text, r.want);
        }
    }
}

TEST_F(NetworkScreens, InfoPageShowsTheListAboveReturn)
{
    // Before any reply the page has an empty text.
    _but_network_info_cb(&state, nullptr, nullptr);
    ASSERT_EQ(depth(), 2u);
    auto labels = find_widgets(top(), "Elm_Label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text_of(labels[0]), "");
    ASSERT_TRUE(bus_settle());
    go_back();

    // Seven networks in range, one joined: one line for it, none for the
    // six others.
    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10")};
    for (int i = 0; i < 7; i++)
        fn->services.push_back(service("/s/w" + std::to_string(i), "wifi", "net" + std::to_string(i),
                                       i == 4 ? "10.0.0.5" : ""));
    fn->services.push_back(service("/s/vpn", "vpn", "", "172.16.0.3"));
    request_list();
    _but_network_info_cb(&state, nullptr, nullptr);
    ASSERT_EQ(depth(), 2u);
    labels = find_widgets(top(), "Elm_Label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text_of(labels[0]), "Ethernet IP: 192.168.1.10<br>WiFi IP: 10.0.0.5<br> IP: 172.16.0.3");
    ui_settle();
    go_back();

    // Nothing joined: the page says so.
    fn->services = {service("/s/eth", "ethernet", "", ""), service("/s/w", "wifi", "net", "")};
    request_list();
    _but_network_info_cb(&state, nullptr, nullptr);
    labels = find_widgets(top(), "Elm_Label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text_of(labels[0]), "Not connected");
    Evas_Object *ret = find_by_text(top(), "RETURN");
    ASSERT_NE(ret, nullptr);
    EXPECT_STREQ(elm_object_widget_type_get(ret), "Elm_Button");
    ui_settle();
    press(ret);
    ASSERT_TRUE(run_until([&] { return depth() == 1u; }));
}

TEST_F(NetworkScreens, WifiListShowsOnlyWifiEntriesAfterReturn)
{
    // No list yet: only the Return row.
    open_wifi_list();
    EXPECT_EQ(labels_of(top()), std::vector<std::string>{"Return"});
    EXPECT_NE(find_by_text(top(), "Wifi Networks"), nullptr);
    go_back();

    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"),
                    service("/s/w1", "wifi", "zebra", ""),
                    service("/s/p2p", "p2p", "direct-printer", ""),
                    service("/s/w2", "wifi", "<b>Caf\xC3\xA9 & bar</b>", "10.0.0.5"),
                    service("/s/w3", "wifi", "alpha", "")};
    request_list();
    open_wifi_list();
    // Reply order, not sorted; the SSID's markup is shown as text.
    EXPECT_EQ(labels_of(top()), (std::vector<std::string>{"Return", "zebra", "&lt;b&gt;Caf\xC3\xA9 &amp; bar&lt;/b&gt;",
                                                           "alpha"}));
    // The page holds the array its rows were built from.
    EXPECT_EQ(network_list_alive(), 1u);
    fn->services.pop_back();
    request_list();
    EXPECT_EQ(network_list_alive(), 2u);
    EXPECT_EQ(labels_of(top()).size(), 4u);
    go_back();
    EXPECT_EQ(network_list_alive(), 1u);
}

// Each Wi-Fi row ends in a mark: the strength in four steps, a lock on a
// network that takes a passphrase; the mark stands right of the row's text.
// The focused row's footer tells the network's state, and follows a new
// list while the page is open.
TEST_F(NetworkScreens, WifiRowsShowMarksAndTheFocusedStateInTheFooter)
{
    struct row_case {
        const char *ssid;
        uint8_t strength;
        bool secured;
        bool favorite;
        const char *state;
        const char *mark;
        const char *footer;
    };
    const row_case cases[] = {
        {"weak", 0, false, false, "idle", "orvane-wifi-1", "Open, not saved"},
        {"quarter", 25, true, false, "idle", "orvane-wifi-1-lock", "Secured, not saved"},
        {"half", 50, true, true, "idle", "orvane-wifi-2-lock", "Saved, not connected"},
        {"more", 51, false, false, "association", "orvane-wifi-3", "Connecting"},
        {"strong", 76, true, false, "online", "orvane-wifi-4-lock", "Connected, online"},
        {"full", 100, true, true, "ready", "orvane-wifi-4-lock", "Connected"},
        {"broken", 90, true, false, "failure", "orvane-wifi-4-lock", "Connection failed"},
    };
    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10")};
    for (const row_case &c : cases) {
        fake_network_service s = service(std::string("/s/") + c.ssid, "wifi", c.ssid, "");
        s.strength = c.strength;
        s.security = {c.secured ? "psk" : "none"};
        s.favorite = c.favorite;
        s.state = c.state;
        fn->services.push_back(s);
    }
    request_list();
    // The page built from this list, with its footer, as the menu builds it.
    Evas_Object *page = menu_widget_list(&state, navi, menu_wifi_list(&state));
    ASSERT_NE(page, nullptr);
    Evas_Object *footer = state.footer;
    ui_stack_push(navi, page, PAGE_NORMAL);
    ui_settle();
    Evas_Object *list = find_widgets(page, "Elm_Scroller")[0];
    ASSERT_TRUE(pooled_list_is(list));
    EXPECT_EQ(text_of(footer), " ");   // Return: nothing to tell
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].ssid);
        feed_wheel(w.win, 1);
        ui_settle(0);
        ASSERT_EQ(pooled_list_focus_get(list), i + 1);
        EXPECT_EQ(text_of(footer), cases[i].footer);
        Evas_Object *row = pooled_list_row_get(list, i + 1 - pooled_list_top_get(list));
        Evas_Object *mark = elm_object_part_content_get(row, "orvane.swallow.end");
        ASSERT_NE(mark, nullptr);
        EXPECT_STREQ(elm_icon_standard_get(mark), cases[i].mark);
        // The mark lies at the row's right end, after its text. A row the
        // list has just filled is laid out at the next render; lay it out
        // now, however many frames a busy machine has drawn so far.
        evas_smart_objects_calculate(evas_object_evas_get(row));
        Evas_Coord rx, rw, mx, mw, mh, tx, tw;
        evas_object_geometry_get(row, &rx, nullptr, &rw, nullptr);
        evas_object_geometry_get(mark, &mx, nullptr, &mw, &mh);
        edje_object_part_geometry_get(elm_layout_edje_get(row), "elm.text", &tx, nullptr, &tw, nullptr);
        EXPECT_EQ(mw, 13);
        EXPECT_EQ(mh, 7);
        EXPECT_LE(mx + mw, rx + rw - 1);
        EXPECT_GE(mx, rx + rw - 20);
        EXPECT_LT(rx + tx + tw, mx);
    }
    EXPECT_EQ(pooled_list_focus_get(list), std::size(cases));
    // The service's news reaches the footer of the focused row.
    fn->services.back().state = "online";
    fn->services.back().ipv4 = "10.0.0.9";
    network_list_request();
    ASSERT_TRUE(run_until([&] { return text_of(footer) == "Connected, online"; }));
}

TEST_F(NetworkScreens, ChoosingANetworkShowsTheConnectPageThenSendsTheRequest)
{
    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"),
                    service("/net/connman/service/wifi_a_guest", "wifi", "guest", ""),
                    service("/net/connman/service/wifi_b_home", "wifi", "home", "")};
    request_list();
    open_wifi_list();
    Evas_Object *list_page = top();
    auto rows = rows_of(list_page);
    ASSERT_EQ(rows.size(), 3u);

    // What was on screen when the request reached the service.
    std::string shown_at_request;
    fn->svc.overrides["connectWifiNetwork"] = [&](const Eldbus_Message *call) {
        Evas_Object *page = top();
        shown_at_request = page && find_by_text(page, "Attempting to connect to Wifi:") ? "connect page" : "other";
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        eldbus_message_arguments_append(reply, "b", EINA_TRUE);
        return reply;
    };
    LogCapture log;
    press(rows[2]);
    ASSERT_EQ(depth(), 3u);
    Evas_Object *page = top();
    EXPECT_NE(find_by_text(page, "home"), nullptr);
    Evas_Object *ok = find_by_text(page, "Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(run_until([&] { return !fake_calls_of(fn->svc, "connectWifiNetwork").empty(); }));
    auto calls = fake_calls_of(fn->svc, "connectWifiNetwork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, "o:\"/net/connman/service/wifi_b_home\" s:\"\"");
    EXPECT_EQ(shown_at_request, "connect page");
    ASSERT_TRUE(run_until([&] { return log.has(EINA_LOG_LEVEL_INFO, "Ran connectWifiNetwork successfully."); }));
    // The reply true says the network is joined.
    EXPECT_NE(find_by_text(page, "Connected to Wifi:"), nullptr);

    // "Ok" goes back to the Wi-Fi list.
    ui_settle();
    press(ok);
    ASSERT_TRUE(run_until([&] { return depth() == 2u; }));
    EXPECT_EQ(top(), list_page);
}

TEST_F(NetworkScreens, EntryWithoutPathShowsThePageAndSendsNothing)
{
    network_data no_path{};
    no_path.tech = TECH_WIFI;
    strcpy(no_path.ssid, "lost & found");
    _wifilist_data row{&state, &no_path};
    _cb_select_wifi(&row, nullptr, nullptr);
    ASSERT_EQ(depth(), 2u);
    // Nothing could be sent: the page says so at once instead of waiting.
    EXPECT_NE(find_by_text(top(), "Could not connect to:"), nullptr);
    EXPECT_NE(find_by_text(top(), "lost &amp; found"), nullptr);
    settle();
    EXPECT_TRUE(fake_calls_of(fn->svc, "connectWifiNetwork").empty());
}

TEST_F(NetworkScreens, TickingASwitchRowSendsItsSetter)
{
    struct row {
        const char *label;
        Evas_Smart_Cb cb;
        const char *setter;
        const char *signal;
        bool fake_network::*field;
    };
    const row rows[] = {
        {"Ethernet", _set_ethernet_power_cb, "setEthernetPower", "EthernetPowerChanged", &fake_network::ethernet_powered},
        {"WiFi", _set_wifi_power_cb, "setWifiPower", "WifiPowerChanged", &fake_network::wifi_powered},
        {"Hotspot", _set_hotspot_power_cb, "setHotspotEnabled", "HotspotEnabledChanged", &fake_network::hotspot_enabled},
    };
    fn->ethernet_powered = fn->wifi_powered = fn->hotspot_enabled = false;
    list_item items[3] = {};
    Evas_Object *list = orvane_item_list_add(navi);
    Evas_Object *checks[3];
    for (int i = 0; i < 3; i++) {
        items[i].type = LIST_ITEM_CHECK;
        eldbus_proxy_signal_handler_add(proxy, rows[i].signal, on_signal_network_power_changed_ret, &items[i]);
        checks[i] = orvane_item_list_append(list, nullptr, rows[i].label, &items[i], rows[i].cb, &state);
    }
    orvane_item_list_go(list);
    ui_stack_push(navi, list, PAGE_NORMAL);
    ui_settle();

    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(rows[i].label);
        for (bool on : {true, false}) {
            size_t sent = fake_calls_of(fn->svc, rows[i].setter).size();
            press(checks[i]);
            EXPECT_EQ(elm_check_state_get(checks[i]), on);
            ASSERT_TRUE(run_until([&] { return fake_calls_of(fn->svc, rows[i].setter).size() == sent + 1; }));
            EXPECT_EQ(fake_calls_of(fn->svc, rows[i].setter).back().args, on ? "b:true" : "b:false");
            EXPECT_EQ(fn->*rows[i].field, on);
            // The service confirms with its signal; the row keeps the state.
            settle();
            EXPECT_EQ(items[i].state, on);
        }
    }
    // The other setters were not called.
    EXPECT_EQ(fake_calls_of(fn->svc, "setWifiPower").size(), 2u);
    EXPECT_EQ(fake_calls_of(fn->svc, "setEthernetPower").size(), 2u);
    EXPECT_EQ(fake_calls_of(fn->svc, "setHotspotEnabled").size(), 2u);
}

TEST_F(NetworkScreens, SwitchStateReachesAPageOpenedLater)
{
    list_item wifi{LIST_ITEM_CHECK, {EINA_TRUE}, nullptr};
    eldbus_proxy_signal_handler_add(proxy, "WifiPowerChanged", on_signal_network_power_changed_ret, &wifi);
    settle();
    fake_network_emit_wifi_power(fn, false);
    ASSERT_TRUE(run_until([&] { return !wifi.state; }));
    Evas_Object *list = orvane_item_list_add(navi);
    Evas_Object *check = orvane_item_list_append(list, nullptr, "WiFi", &wifi, _set_wifi_power_cb, &state);
    orvane_item_list_go(list);
    ui_stack_push(navi, list, PAGE_NORMAL);
    ui_settle();
    EXPECT_FALSE(elm_check_state_get(check));
    fake_network_emit_wifi_power(fn, true);
    ASSERT_TRUE(run_until([&] { return elm_check_state_get(check) == EINA_TRUE; }));
    settle();
    EXPECT_TRUE(fake_calls_of(fn->svc, "setWifiPower").empty());
}

TEST_F(NetworkScreens, MemoryStaysFlatUnderAStormOfChangeSignals)
{
    // A busy network: ten services, six of them Wi-Fi, with long paths.
    fn->services.clear();
    for (int i = 0; i < 10; i++) {
        std::string id = std::to_string(i);
        fn->services.push_back(service("/net/connman/service/" + std::string(i % 3 ? "wifi" : "ethernet") +
                                           "_00112233445566_" + id + "_managed_psk",
                                       i % 3 ? "wifi" : "ethernet", "network-" + id, "10.0.0." + id));
    }
    eldbus_proxy_signal_handler_add(proxy, "networkServiceInfoChanged", on_signal_network_info_changed_ret, &state);
    request_list();

    int round = 0;
    // Sends n change signals and waits until the last change is shown,
    // then drops the fake's own record of them. The signals come in bursts
    // of 100, each burst shown before the next, so that no queue on the
    // way grows with the number of signals; the client asks once in flight
    // plus once more per burst, not once per signal.
    auto storm = [&](int n) {
        size_t asked_list = fake_calls_of(fn->svc, "getNetworkServicesInfo").size();
        int bursts = 0;
        for (int sent = 0; sent < n; bursts++) {
            std::string mark = "10.9." + std::to_string(++round % 250) + "." + std::to_string(bursts % 250);
            for (int i = 0; i < 100 && sent < n; i++, sent++) {
                if (i == 99 || sent == n - 1) fn->services[0].ipv4 = mark;
                fake_network_emit_info_changed(fn);
            }
            ASSERT_TRUE(run_until([&] { return network_current() && mark == network_current()[0].ipv4; }, 30.0));
        }
        size_t asked = fake_calls_of(fn->svc, "getNetworkServicesInfo").size() - asked_list;
        ASSERT_GE(asked, size_t(bursts));
        ASSERT_LE(asked, size_t(2 * bursts)) << n << " signals";
        fn->svc.calls = {};
    };

#if defined(__SANITIZE_ADDRESS__)
    // Every allocation records a full stack there: fewer signals.
    constexpr int signals = 2000;
#else
    constexpr int signals = 3000;
#endif
    // Warm up with as many signals, page open and closed: the bus library's
    // pools and tables grow to their working size once and then keep it
    // (shorter warm-ups leave a few hundred KiB of such growth).
    open_wifi_list();
    storm(signals);
    go_back();
    storm(signals);
    const size_t baseline = allocated_bytes();

    open_wifi_list();
    storm(50);
    const size_t page_open = allocated_bytes();
    EXPECT_EQ(network_list_alive(), 2u);   // the page's array and the current one
    storm(signals);
    EXPECT_EQ(network_list_alive(), 2u);
    const size_t after_open_storm = allocated_bytes();
    EXPECT_EQ(labels_of(top()).size(), 7u);   // Return and six networks
    go_back();
    storm(signals);
    EXPECT_EQ(network_list_alive(), 1u);
    const size_t after_closed_storm = allocated_bytes();

    // Every reply holds about 2 KiB; thousands of kept replies would be
    // megabytes.
    constexpr long slack = 256 * 1024;
    long open_growth = static_cast<long>(after_open_storm) - static_cast<long>(page_open);
    long final_growth = static_cast<long>(after_closed_storm) - static_cast<long>(baseline);
    RecordProperty("growth_page_open", std::to_string(open_growth));
    RecordProperty("growth_final", std::to_string(final_growth));
    EXPECT_LT(open_growth, slack) << "baseline " << baseline << " page open " << page_open;
    EXPECT_LT(final_growth, slack) << "baseline " << baseline << " final " << after_closed_storm;
    printf("memory: baseline %zu, page open %zu (%+ld after %d signals), closed %+ld after as many more\n",
           baseline, page_open, open_growth, signals, final_growth);
}


namespace {

constexpr char DEL = '\b', DONE = '\n', BACK = '\x1b', SHOW = '\t';

// A secured network on the Wi-Fi list and its passphrase page, worked with
// the knob and its click only. The knob's detents carry timestamps on a
// clock of the test's own: slow detents a quarter of a second apart, fast
// ones 15 ms apart (a quick flick), so that the page's acceleration sees
// the pace a user turns at.
struct PasswordPage : NetworkScreens {
    LogCapture log;
    StdoutCapture out;
    unsigned clock_ms = 1000;
    int detents = 0;
    int presses = 0;

    void SetUp() override
    {
        NetworkScreens::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        orvane_layouts_return_set(&but_return);
        wifi_connect_timeout_set(navi, 30);
        // The page follows the lists the change signal brings, as start-up
        // wires the client.
        network_start();
        settle();
    }

    void TearDown() override
    {
        wifi_connect_timeout_set(navi, 30);
        orvane_layouts_return_set(nullptr);
        NetworkScreens::TearDown();
    }

    static fake_network_service secured(const std::string &path, const std::string &ssid,
                                        const std::string &accepted)
    {
        fake_network_service s = service(path, "wifi", ssid, "");
        s.security = {"psk"};
        s.state = "idle";
        s.passphrase = accepted;
        return s;
    }

    // Opens the Wi-Fi list and chooses its network at row (1: the first).
    void choose(size_t row)
    {
        request_list();
        open_wifi_list();
        auto rows = rows_of(top());
        ASSERT_GT(rows.size(), row);
        press(rows[row]);
    }

    void open(const std::string &accepted = "Pa5$ x12")
    {
        fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"),
                        secured("/s/wifi_home_psk", "home", accepted)};
        choose(1);
        ASSERT_TRUE(run_until([&] { return depth() == 3u && wifi_password_view_get(navi).ring; }));
        ui_settle();
        detents = presses = 0;
    }

    std::string caption() { return text_of(wifi_password_view_get(navi).ring); }
    std::string entry() { return text_of(wifi_password_view_get(navi).entry); }
    // The note line's text; a blank line is a space (or a bare line break
    // before the label is laid out).
    std::string note()
    {
        std::string t = text_of(wifi_password_view_get(navi).note);
        return t == "<br>" || t == " " ? "" : t;
    }

    void detent(int z, unsigned gap_ms)
    {
        clock_ms += gap_ms;
        Evas *e = evas_object_evas_get(w.win);
        evas_event_feed_mouse_move(e, 64, 32, clock_ms, nullptr);
        evas_event_feed_mouse_wheel(e, 0, z, clock_ms, nullptr);
        ecore_main_loop_iterate();
        detents++;
    }

    void click()
    {
        feed_key(w.win, "Return");
        ui_settle(1);
        presses++;
    }

    // Turns to the first key that matches, as a user watching the ring
    // does: quick detents while it is far, single slow ones near it.
    template <typename Match> void turn_to(Match match)
    {
        for (int guard = 0; guard < 200; guard++) {
            wifi_password_view v = wifi_password_view_get(navi);
            ASSERT_FALSE(v.keys.empty());
            long n = static_cast<long>(v.keys.size()), at = static_cast<long>(v.at), to = -1;
            for (long i = 0; i < n && to < 0; i++)
                if (match(v.keys[i])) to = i;
            ASSERT_GE(to, 0) << "no such key on the ring";
            long d = ((to - at) % n + n) % n;
            if (d > n / 2) d -= n;
            if (d == 0) return;
            // A quick detent moves at most a tenth of the ring (4 keys): it
            // cannot overshoot while the key is 4 or more away.
            detent(d > 0 ? 1 : -1, std::labs(d) >= 4 ? 15 : 250);
        }
        FAIL() << "the cursor never reached the key";
    }

    void key(char c)
    {
        if (c == DEL || c == DONE || c == BACK || c == SHOW) {
            wifi_key_kind kind = c == DEL ? KEY_DELETE : c == DONE ? KEY_DONE : c == BACK ? KEY_CANCEL : KEY_SHOW;
            turn_to([kind](const wifi_key &k) { return k.kind == kind; });
        } else {
            wifi_key_group group = GROUP_SYMBOLS;
            if (c >= 'a' && c <= 'z') group = GROUP_LOWER;
            else if (c >= 'A' && c <= 'Z') group = GROUP_UPPER;
            else if (c >= '0' && c <= '9') group = GROUP_DIGITS;
            if (wifi_password_view_get(navi).group != group) {
                turn_to([group](const wifi_key &k) { return k.kind == KEY_GROUP && k.group == group; });
                click();
                ASSERT_EQ(wifi_password_view_get(navi).group, group);
            }
            turn_to([c](const wifi_key &k) { return k.kind == KEY_CHAR && k.c == c; });
        }
        click();
    }

    void keys(const std::string &text)
    {
        for (char c : text) {
            if (!wifi_password_view_get(navi).ring) return;   // the page went
            ASSERT_NO_FATAL_FAILURE(key(c));
        }
    }

    std::vector<std::string> passphrases_sent()
    {
        std::vector<std::string> out;
        for (const recorded_call &c : fake_calls_of(fn->svc, "connectWifiNetwork")) out.push_back(c.args);
        return out;
    }

    // No log line and no line on standard output holds the passphrase.
    void expect_never_written(const std::string &secret)
    {
        for (const log_line &l : log.lines()) EXPECT_EQ(l.text.find(secret), std::string::npos) << l.text;
        EXPECT_EQ(out.text().find(secret), std::string::npos);
    }
};

// Wherever the cursor rests after a click (the character taken, or where a
// group opens), Delete and OK are one detent away and a group switch two;
// every group's ring holds every one of its characters once, the other
// three groups, Show and Esc.
TEST(PasswordRing, CommandsStandAroundTheCharacterTaken)
{
    const size_t sizes[] = {26, 26, 10, 33};
    for (int g = 0; g < GROUP_COUNT; g++) {
        auto group = static_cast<wifi_key_group>(g);
        for (size_t anchor = 0; anchor < sizes[g]; anchor++) {
            SCOPED_TRACE(std::string(wifi_group_name(group)) + " anchor " + std::to_string(anchor));
            std::vector<wifi_key> ring = wifi_ring_of(group, anchor);
            ASSERT_EQ(ring.size(), sizes[g] + 7);
            long n = static_cast<long>(ring.size()), cursor = -1;
            std::string chars;
            int groups = 0, shows = 0, cancels = 0;
            for (long i = 0; i < n; i++) {
                if (ring[i].kind == KEY_CHAR) chars += ring[i].c;
                if (ring[i].kind == KEY_CHAR && chars.size() == anchor + 1) cursor = i;
                groups += ring[i].kind == KEY_GROUP && ring[i].group != group;
                shows += ring[i].kind == KEY_SHOW;
                cancels += ring[i].kind == KEY_CANCEL;
            }
            ASSERT_GE(cursor, 0);
            EXPECT_EQ(chars.size(), sizes[g]);
            EXPECT_EQ(groups, 3);
            EXPECT_EQ(shows, 1);
            EXPECT_EQ(cancels, 1);
            auto distance = [&](auto match) {
                long best = n;
                for (long i = 0; i < n; i++) {
                    if (!match(ring[i])) continue;
                    long d = std::labs(i - cursor);
                    best = std::min(best, std::min(d, n - d));
                }
                return best;
            };
            EXPECT_EQ(distance([](const wifi_key &k) { return k.kind == KEY_DELETE; }), 1);
            EXPECT_EQ(distance([](const wifi_key &k) { return k.kind == KEY_DONE; }), 1);
            EXPECT_LE(distance([](const wifi_key &k) { return k.kind == KEY_GROUP; }), 2);
        }
    }
}

TEST(PasswordRules, LengthAndCharacters)
{
    struct rule_case {
        const char *name;
        std::string passphrase;
        bool accepted;
    };
    const rule_case cases[] = {
        {"empty", "", false},
        {"seven", "abcdefg", false},
        {"eight", "abcdefgh", true},
        {"sixty_three", std::string(63, 'x'), true},
        {"sixty_four_hex", std::string(32, 'a') + std::string(32, '9'), true},
        {"sixty_four_hex_capitals", std::string(64, 'F'), true},
        {"sixty_four_not_hex", std::string(63, 'a') + "g", false},
        {"sixty_five_hex", std::string(65, 'a'), false},
        {"control_character", "abc\tdefgh", false},
        {"not_ascii", "caf\xC3\xA9" "1234", false},
        {"spaces_and_symbols", " !~{}|\\\"", true},
    };
    for (const rule_case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *refusal = wifi_passphrase_refusal(c.passphrase);
        EXPECT_EQ(refusal == nullptr, c.accepted) << (refusal ? refusal : "");
    }
}

// OK on the page: a passphrase the rules refuse stays on the page with a
// short reason and nothing is sent; one they accept is sent whole.
TEST_F(PasswordPage, PassphraseRulesOnThePage)
{
    struct page_case {
        const char *name;
        std::string typed;
        const char *reason;   // null: sent
    };
    const page_case cases[] = {
        {"empty", "", "Enter the passphrase"},
        {"seven", "Abc-123", "At least 8 characters"},
        {"eight", "Abc-1234", nullptr},
        {"sixty_three", std::string(60, 'q') + "W9!", nullptr},
        {"sixty_four_hex", "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789ABCDEF", nullptr},
        {"sixty_four_not_hex", std::string(63, 'a') + "z", "64 only as hex digits"},
    };
    // One case; a fatal failure ends that case only, so that every row
    // shows whether it holds.
    auto run = [&](const page_case &c) {
        fn->svc.calls.clear();
        ASSERT_NO_FATAL_FAILURE(open(c.typed));
        ASSERT_NO_FATAL_FAILURE(keys(c.typed));
        EXPECT_EQ(wifi_password_view_get(navi).length, c.typed.size());
        // The length shows, so that 63 and 64 characters can be told apart.
        EXPECT_NE(entry().find(" " + std::to_string(c.typed.size())), std::string::npos) << entry();
        key(DONE);
        if (c.reason) {
            ASSERT_TRUE(bus_settle());
            EXPECT_EQ(depth(), 3u);
            EXPECT_EQ(note(), c.reason);
            settle();
            EXPECT_TRUE(passphrases_sent().empty());
            // A character more (or one less) clears the reason.
            size_t had = wifi_password_view_get(navi).length;
            key(c.typed.size() < 64 ? 'a' : DEL);
            EXPECT_NE(wifi_password_view_get(navi).length, had);
            EXPECT_EQ(note(), "");
        } else {
            ASSERT_TRUE(run_until([&] { return passphrases_sent().size() == 1; }));
            EXPECT_EQ(passphrases_sent()[0], "o:\"/s/wifi_home_psk\" s:\"" + c.typed + "\"");
            ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
        }
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
        while (depth() > 1) go_back();
    }
}

struct KeystrokeCase {
    const char *name;
    std::string keys;
    const char *entry;   // what the entry line shows at the end, on the page
    size_t depth;        // pages at the end: 2 the list, 3 this page, 4 the question
};

const KeystrokeCase keystroke_cases[] = {
    {"hidden_by_default", "ab<", "***_ 3", 3},
    {"shown_after_show", std::string("ab<") + SHOW, "ab&lt;_ 3", 3},
    {"hidden_again", std::string("ab") + SHOW + SHOW, "**_ 2", 3},
    {"delete_at_the_start", std::string() + DEL + DEL + "ab" + SHOW, "ab_ 2", 3},
    {"delete_in_the_middle", std::string("abc") + DEL + DEL + "d" + SHOW, "ad_ 2", 3},
    {"shows_the_last_fourteen", std::string("abcdefghijklmnop") + SHOW, "…cdefghijklmnop_ 16", 3},
    {"every_group", std::string("zZ9~ ") + SHOW, "zZ9~ _ 5", 3},
    {"esc_on_an_empty_entry_leaves", std::string() + BACK, nullptr, 2},
    {"esc_with_text_asks", std::string("ab") + BACK, nullptr, 4},
};

}  // namespace

TEST_F(PasswordPage, KeystrokeTable)
{
    for (const KeystrokeCase &c : keystroke_cases) {
        SCOPED_TRACE(c.name);
        fn->svc.calls.clear();
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_EQ(caption(), "abc: Del [a] OK");
        EXPECT_EQ(entry(), "_ 0");
        keys(c.keys);
        ui_settle();
        EXPECT_EQ(depth(), c.depth);
        if (c.entry) {
            EXPECT_EQ(entry(), c.entry);
        }
        settle();
        EXPECT_TRUE(passphrases_sent().empty());
        while (depth() > 1) go_back();
    }
}

// Esc on an entry that holds text asks first: "No" keeps the text and the
// page, "Yes" leaves it for the Wi-Fi list.
TEST_F(PasswordPage, CancellingTextAsksFirst)
{
    open();
    keys("abc");
    key(BACK);
    ASSERT_TRUE(run_until([&] { return depth() == 4u; }));
    EXPECT_NE(find_by_text(top(), "Discard the passphrase?"), nullptr);
    ui_settle();
    press(find_by_text(top(), "No"));
    ASSERT_TRUE(run_until([&] { return depth() == 3u; }));
    ui_settle();
    EXPECT_EQ(wifi_password_view_get(navi).length, 3u);
    // The ring follows the knob again.
    std::string before = caption();
    detent(1, 250);
    EXPECT_NE(caption(), before);
    key(BACK);
    ASSERT_TRUE(run_until([&] { return depth() == 4u; }));
    ui_settle();
    press(find_by_text(top(), "Yes"));
    ASSERT_TRUE(run_until([&] { return depth() == 2u; }));
    EXPECT_EQ(wifi_password_view_get(navi).ring, nullptr);
    settle();
    EXPECT_TRUE(passphrases_sent().empty());
}

// 64 characters and no more: one more click leaves the entry as it was and
// says why.
TEST_F(PasswordPage, TakesAtMostSixtyFourCharacters)
{
    open();
    for (int i = 0; i < 65; i++) click();
    EXPECT_EQ(wifi_password_view_get(navi).length, WIFI_PASSPHRASE_MAX);
    EXPECT_EQ(note(), "No more than 64");
    EXPECT_EQ(entry(), "…**************_ 64");
}

// The knob's cost of a passphrase: detents and clicks for "Tulip-Garden7"
// (326 detents and 14 clicks on a ring of every character) and for a
// twelve-character phrase of both cases and digits, typed as a user
// watching the ring would, with a flick for far keys.
TEST_F(PasswordPage, DetentsAndPressesOfAPassphrase)
{
    struct cost_case {
        const char *phrase;
        int max_detents;
        int max_presses;
    };
    const cost_case cases[] = {
        {"Tulip-Garden7", 110, 30},
        {"Harbour7Lime", 110, 30},
    };
    for (const cost_case &c : cases) {
        SCOPED_TRACE(c.phrase);
        fn->svc.calls.clear();
        ASSERT_NO_FATAL_FAILURE(open(c.phrase));
        ASSERT_NO_FATAL_FAILURE(keys(std::string(c.phrase) + DONE));
        ASSERT_TRUE(run_until([&] { return passphrases_sent().size() == 1; }));
        EXPECT_EQ(passphrases_sent()[0], "o:\"/s/wifi_home_psk\" s:\"" + std::string(c.phrase) + "\"");
        // On standard error: the page's standard output is captured here.
        fprintf(stderr, "passphrase \"%s\": %d detents, %d presses\n", c.phrase, detents, presses);
        RecordProperty(std::string("detents_") + c.phrase, std::to_string(detents));
        RecordProperty(std::string("presses_") + c.phrase, std::to_string(presses));
        EXPECT_LE(detents, c.max_detents);
        EXPECT_LE(presses, c.max_presses);
        ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
        while (depth() > 1) go_back();
    }
}

// Slow detents move one key each; a quick turn moves several, as on the
// dials; a reversal starts again at one.
TEST_F(PasswordPage, FastTurnsMoveFurther)
{
    open();
    auto at = [this] { return wifi_password_view_get(navi).at; };
    size_t n = wifi_password_view_get(navi).keys.size();
    size_t start = at();
    for (int i = 0; i < 4; i++) detent(1, 250);
    EXPECT_EQ(at(), (start + 4) % n);
    start = at();
    for (int i = 0; i < 8; i++) detent(1, 15);
    size_t moved = (at() + n - start) % n;
    // The first detents of a turn move one key each; then a tenth of the
    // ring each.
    EXPECT_GT(moved, 8u);
    EXPECT_LE(moved, 8u * (n / 10));
    start = at();
    detent(-1, 15);
    EXPECT_EQ(at(), (start + n - 1) % n);
}

// The whole road: a wrong passphrase fails and says so; "Ok" shows the
// passphrase page again, saying the passphrase was refused, to correct it;
// the right one joins and "Ok" passes over the passphrase page back to the
// list.
TEST_F(PasswordPage, OutcomeOfTheConnectAndTheWayBack)
{
    open("Pa5$ x12");
    Evas_Object *list_page = elm_object_item_content_get(
        static_cast<Elm_Object_Item *>(eina_list_nth(elm_naviframe_items_get(navi), 1)));
    keys(std::string("Pa5$ y12") + DONE);
    ASSERT_TRUE(run_until([&] { return depth() == 4u; }));
    EXPECT_NE(find_by_text(top(), "Attempting to connect to Wifi:"), nullptr);
    EXPECT_NE(find_by_text(top(), "home"), nullptr);
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Passphrase refused by:") != nullptr; }, 5));
    ui_settle();
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return depth() == 3u; }));
    ui_settle();
    ASSERT_NE(wifi_password_view_get(navi).ring, nullptr);
    EXPECT_EQ(wifi_password_view_get(navi).length, 8u);
    EXPECT_EQ(note(), "Passphrase refused");
    keys(std::string() + DEL + DEL + DEL + "x12" + DONE);   // the knob turns the ring again
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
    auto sent = passphrases_sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "o:\"/s/wifi_home_psk\" s:\"Pa5$ x12\"");
    ui_settle();
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return depth() == 2u; }));
    EXPECT_EQ(top(), list_page);
    EXPECT_EQ(wifi_password_view_get(navi).ring, nullptr);
    expect_never_written("Pa5$");
}

// A secured network the service keeps, or one it is joined to, is joined
// at once with an empty passphrase; only one it does not know asks for the
// passphrase.
TEST_F(PasswordPage, SavedOrJoinedNetworksNeedNoPassphrase)
{
    struct saved_case {
        const char *name;
        bool favorite;
        const char *state;
        bool asks;
    };
    const saved_case cases[] = {
        {"saved", true, "idle", false},
        {"joined", false, "online", false},
        {"ready", false, "ready", false},
        {"unknown", false, "idle", true},
        {"failed_before", false, "failure", true},
    };
    // One case; a fatal failure ends that case only, so that every row
    // shows whether it holds.
    auto run = [&](const saved_case &c) {
        fn->svc.calls.clear();
        fake_network_service s = secured("/s/wifi_office_psk", "office", "corner-desk");
        s.favorite = c.favorite;
        s.saved = c.favorite ? "corner-desk" : "";
        s.state = c.state;
        fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"), s};
        ASSERT_NO_FATAL_FAILURE(choose(1));
        ASSERT_TRUE(run_until([&] { return depth() == 3u; }));
        if (c.asks) {
            EXPECT_NE(wifi_password_view_get(navi).ring, nullptr);
            settle();
            EXPECT_TRUE(passphrases_sent().empty());
        } else {
            EXPECT_EQ(wifi_password_view_get(navi).ring, nullptr);
            EXPECT_NE(find_by_text(top(), "Attempting to connect to Wifi:"), nullptr);
            ASSERT_TRUE(run_until([&] { return passphrases_sent().size() == 1; }));
            EXPECT_EQ(passphrases_sent()[0], "o:\"/s/wifi_office_psk\" s:\"\"");
            ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
        }
    };
    for (const saved_case &c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
        while (depth() > 1) go_back();
    }
}

// The service refuses the passphrase it kept: the connect page says so and
// "Ok" brings the passphrase page, which says why it came; the passphrase
// typed there joins, and "Ok" goes back to the list.
TEST_F(PasswordPage, RefusedSavedPassphraseAsksForIt)
{
    fake_network_service s = secured("/s/wifi_office_psk", "office", "new-desk-9");
    s.favorite = true;
    s.saved = "old-desk-1";
    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"), s};
    ASSERT_NO_FATAL_FAILURE(choose(1));
    Eina_List *items = elm_naviframe_items_get(navi);
    Evas_Object *list_page = elm_object_item_content_get(static_cast<Elm_Object_Item *>(eina_list_nth(items, 1)));
    eina_list_free(items);
    ASSERT_TRUE(run_until([&] { return passphrases_sent().size() == 1; }));
    EXPECT_EQ(passphrases_sent()[0], "o:\"/s/wifi_office_psk\" s:\"\"");
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Passphrase refused by:") != nullptr; }, 5));
    ui_settle();
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return wifi_password_view_get(navi).ring != nullptr; }));
    ui_settle();
    EXPECT_EQ(note(), "Saved passphrase refused");
    keys(std::string("new-desk-9") + DONE);
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
    ASSERT_EQ(passphrases_sent().size(), 2u);
    EXPECT_EQ(passphrases_sent()[1], "o:\"/s/wifi_office_psk\" s:\"new-desk-9\"");
    ui_settle();
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return top() == list_page; }));
    EXPECT_EQ(depth(), 2u);
    expect_never_written("desk");
}

// What the connect page makes of each answer of the service.
TEST_F(PasswordPage, ConnectOutcomeForEachAnswer)
{
    // Answers the connect itself: moves the network to state (null: leaves
    // it) and signals it, then replies with reply (null: never), well
    // after the list the signal brings when list_first.
    auto answer = [this](const char *state, const char *reply, bool list_first) {
        fn->svc.overrides["connectWifiNetwork"] = [this, state, reply, list_first](const Eldbus_Message *call) {
            if (state) {
                fn->services[1].state = state;
                fake_network_emit_info_changed(fn);
            }
            if (!reply) return static_cast<Eldbus_Message *>(nullptr);
            Eldbus_Message *msg = strcmp(reply, "error") == 0
                                      ? eldbus_message_error_new(call, "net.connman.Error.Failed", "no")
                                      : eldbus_message_method_return_new(call);
            if (strcmp(reply, "error") != 0) eldbus_message_arguments_append(msg, "b", strcmp(reply, "true") == 0);
            if (!list_first) return msg;
            // The reply comes well after the list that shows the new state
            // (which is asked for and answered within milliseconds).
            eldbus_message_ref(msg);
            auto *held = new std::pair<fake_network *, Eldbus_Message *>(fn, msg);
            struct wait {
                static Eina_Bool cb(void *data)
                {
                    auto *h = static_cast<std::pair<fake_network *, Eldbus_Message *> *>(data);
                    eldbus_connection_send(h->first->svc.conn, h->second, nullptr, nullptr, -1);
                    delete h;
                    return ECORE_CALLBACK_CANCEL;
                }
            };
            ecore_timer_add(0.3, wait::cb, held);
            eldbus_message_unref(msg);
            return static_cast<Eldbus_Message *>(nullptr);
        };
    };
    struct outcome_case {
        const char *name;
        std::function<void()> arrange;
        const char *shown;
        bool list_in_flight = false;   // a list asked for before the request is answered after it
    };
    const outcome_case cases[] = {
        {"reply_true", [&] { answer("association", "true", false); }, "Connected to Wifi:"},
        {"list_online_before_the_reply", [&] { answer("online", "true", true); }, "Connected to Wifi:"},
        {"list_ready_and_no_reply", [&] { answer("ready", nullptr, false); }, "Connected to Wifi:"},
        {"reply_false", [&] { answer("association", "false", false); }, "Could not connect to:"},
        {"error_reply", [&] { answer(nullptr, "error", false); }, "Could not connect to:"},
        {"refused_at_once", [this] { fn->connect_result = false; }, "Could not connect to:"},
        // A list asked for before the request, answered after it, says
        // "online": it shows the network as it was before, and does not
        // count.
        {"stale_online_then_no_answer",
         [&] {
             fn->services[1].state = "online";
             wifi_connect_timeout_set(navi, 0.8);
             answer(nullptr, nullptr, false);
         },
         "No answer from Wifi:", true},
        {"no_change_times_out",
         [&] {
             wifi_connect_timeout_set(navi, 0.8);
             answer("association", nullptr, false);
         },
         "No answer from Wifi:"},
    };
    // One case; a fatal failure ends that case only, so that every row
    // shows whether it holds.
    auto run = [&](const outcome_case &c) {
        fn->svc.overrides.clear();
        fn->connect_result = true;
        ASSERT_NO_FATAL_FAILURE(open());
        c.arrange();
        network_list_request();
        if (!c.list_in_flight) settle();
        wifi_connect_page_open(&state, "/s/wifi_home_psk", "home", "Pa5$ x12", elm_naviframe_top_item_get(navi));
        ASSERT_EQ(depth(), 4u);
        EXPECT_NE(find_by_text(top(), "Attempting to connect to Wifi:"), nullptr);
        ASSERT_TRUE(run_until([&] { return find_by_text(top(), c.shown) != nullptr; }, 5)) << c.shown;
        // The outcome stays: later lists do not change it.
        fake_network_emit_info_changed(fn);
        // The signal is handled, then the list it asks for answered.
        ASSERT_TRUE(bus_settle());
        ASSERT_TRUE(bus_settle());
        EXPECT_NE(find_by_text(top(), c.shown), nullptr);
    };
    for (const outcome_case &c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
        while (depth() > 1) go_back();
        wifi_connect_timeout_set(navi, 30);
    }
    expect_never_written("Pa5$");
}

// Five thousand networks in range: the page opens with the rows of one
// screen, not one per network; the knob walks every network down to the
// last and stops there, the rows showing the networks in reply order; the
// click chooses the network under the focus; the memory the page keeps is
// one small record per network.
TEST_F(NetworkScreens, FiveThousandNetworksOpenAndAreWalked)
{
    constexpr size_t count = 5000;
    std::vector<std::string> paths;
    paths.reserve(count);
    std::vector<network_data> networks(count + 1);
    for (size_t i = 0; i < count; i++) {
        paths.push_back("/net/connman/service/wifi_" + std::to_string(i) + "_managed_none");
        network_data &n = networks[i];
        n.obj_path = paths.back().data();
        n.tech = i % 7 == 3 ? TECH_ETHERNET : TECH_WIFI;
        snprintf(n.ssid, sizeof n.ssid, "net <%zu> & co", i);
        snprintf(n.state, sizeof n.state, "idle");
    }
    std::vector<const network_data *> wifi;
    for (const network_data &n : networks)
        if (n.obj_path && n.tech == TECH_WIFI) wifi.push_back(&n);
    wifi_connect_timeout_set(navi, 0.5);

    size_t before = allocated_bytes();
    Evas_Object *box = elm_box_add(navi);
    Evas_Object *list = network_wifi_list_of(&state, box, networks.data());
    ASSERT_NE(list, nullptr);
    elm_box_pack_end(box, list);
    evas_object_show(box);
    ui_stack_push(navi, box, PAGE_NORMAL);
    ui_settle();
    size_t kept = allocated_bytes() - before;
    RecordProperty("bytes_kept", std::to_string(kept));
    printf("the page of %zu networks (%zu Wi-Fi) holds %zu bytes\n", count, wifi.size(), kept);
    // A record of 16 bytes per network, and the widgets of one screen.
    EXPECT_LT(kept, wifi.size() * 16 + 768 * 1024);

    ASSERT_EQ(pooled_list_count(list), wifi.size() + 1);
    size_t shown = pooled_list_rows_shown(list);
    EXPECT_GE(shown, 3u);
    EXPECT_LE(shown, 5u);
    EXPECT_EQ(pooled_list_label_at(list, 0), "Return");
    auto escaped = [&](size_t index) { return markup_escape(wifi[index - 1]->ssid); };
    double started = ecore_time_get();
    for (size_t step = 1; step <= wifi.size() + 2; step++) {
        feed_wheel(w.win, 1);
        ecore_main_loop_iterate();
        size_t focus = pooled_list_focus_get(list);
        ASSERT_EQ(focus, std::min(step, wifi.size())) << "after step " << step;
        if (step % 997 == 0 || step >= wifi.size()) {
            size_t top = pooled_list_top_get(list);
            for (size_t i = 0; i < shown; i++) {
                if (top + i != focus) {
                    ASSERT_EQ(text_of(pooled_list_row_get(list, i)), escaped(top + i));
                }
            }
            ASSERT_EQ(elm_object_focused_object_get(w.win), pooled_list_row_get(list, focus - top));
        }
    }
    printf("walked %zu networks in %.2f s\n", wifi.size(), ecore_time_get() - started);
    EXPECT_EQ(pooled_list_top_get(list), wifi.size() + 1 - shown);
    for (int i = 0; i < 3; i++) {
        feed_wheel(w.win, -1);
        ui_settle(0);
    }
    size_t chosen = wifi.size() - 3;
    ASSERT_EQ(pooled_list_focus_get(list), chosen);
    feed_key(w.win, "Return");
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Attempting to connect to Wifi:") != nullptr; }));
    EXPECT_NE(find_by_text(top(), escaped(chosen)), nullptr);
    ASSERT_TRUE(run_until([&] { return !fake_calls_of(fn->svc, "connectWifiNetwork").empty(); }));
    EXPECT_EQ(fake_calls_of(fn->svc, "connectWifiNetwork")[0].args,
              "o:\"" + std::string(wifi[chosen - 1]->obj_path) + "\" s:\"\"");
    // Back down to the bottom page: the list goes with its page.
    for (int i = 0; i < 3 && depth() > 1; i++) {
        size_t at = depth();
        ui_stack_pop(navi);
        run_until([&] { return depth() < at; });
        ui_settle();
    }
    EXPECT_EQ(depth(), 1u);
    wifi_connect_timeout_set(navi, 30);
}
