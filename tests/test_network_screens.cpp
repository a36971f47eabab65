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
#include "fake_network.h"
#include "harness.h"
#include "network/network.h"
#include "screens/network/network_screens.h"
#include "screens/network/wifi_password.h"
#include "ui/pooled_list.h"
#include "core/markup.h"
#include "network_fixture.h"
#include "ui/item_list.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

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
        navi = elm_naviframe_add(w.win);
        evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(w.win, navi);
        evas_object_show(navi);
        // The knob catcher over everything, as start-up lays it.
        knob = input_catcher_add(w.win);
        Evas_Object *bottom = elm_label_add(navi);
        elm_object_text_set(bottom, "bottom");
        ui_stack_push(navi, bottom, PAGE_BOTTOM);
        state.navi = navi;
        // As start-up wires it: RETURN goes back with the application state.
        saved_return = but_return.cb;
        but_return.cb.data = &state;
        run_for(0.1);
    }

    void TearDown() override
    {
        but_return.cb = saved_return;
        evas_object_del(knob);
        evas_object_del(navi);
        run_for(0.05);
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
            run_for(0.05);
        }
        ASSERT_EQ(elm_object_focused_object_get(w.win), widget) << text_of(widget);
        feed_key(w.win, "Return");
        run_for(0.05);
    }

    void open_wifi_list()
    {
        size_t before = depth();
        _network_wifi_manage_cb(&state, nullptr, nullptr);
        ASSERT_EQ(depth(), before + 1);
        run_for(0.6);   // the push transition
    }

    void go_back()
    {
        size_t before = depth();
        ASSERT_TRUE(ui_stack_pop(navi));
        ASSERT_TRUE(run_until([&] { return depth() == before - 1; }));
        run_for(0.6);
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
        {"no address", {entry(p1, TECH_WIFI, "")}, "WiFi IP: "},
        {"three entries",
         {entry(p1, TECH_WIFI, "10.0.0.5"), entry(p2, TECH_UNKNOWN, ""), entry(p3, TECH_ETHERNET, "1.2.3.4")},
         "WiFi IP: 10.0.0.5<br> IP: <br>Ethernet IP: 1.2.3.4"},
        {"markup in an address", {entry(p1, TECH_ETHERNET, "<b>&x</b>")}, "Ethernet IP: &lt;b&gt;&amp;x&lt;/b&gt;"},
    };
    EXPECT_EQ(parse_networks_for_display(nullptr), nullptr);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<network_data> list = r.list;
        list.push_back(network_data{});
        char *text = parse_networks_for_display(list.data());
        if (!r.want) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, r.want);
        }
        free(text);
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
    run_for(0.6);
    go_back();

    fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"),
                    service("/s/wifi", "wifi", "workshop", "10.0.0.5"),
                    service("/s/vpn", "vpn", "", "172.16.0.3")};
    request_list();
    _but_network_info_cb(&state, nullptr, nullptr);
    ASSERT_EQ(depth(), 2u);
    labels = find_widgets(top(), "Elm_Label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text_of(labels[0]), "Ethernet IP: 192.168.1.10<br>WiFi IP: 10.0.0.5<br> IP: 172.16.0.3");
    Evas_Object *ret = find_by_text(top(), "RETURN");
    ASSERT_NE(ret, nullptr);
    EXPECT_STREQ(elm_object_widget_type_get(ret), "Elm_Button");
    run_for(0.6);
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
    EXPECT_NE(find_by_text(page, "Attempting to connect to Wifi:"), nullptr);
    EXPECT_NE(find_by_text(page, "home"), nullptr);
    Evas_Object *ok = find_by_text(page, "Ok");
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(run_until([&] { return !fake_calls_of(fn->svc, "connectWifiNetwork").empty(); }));
    auto calls = fake_calls_of(fn->svc, "connectWifiNetwork");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, "o:\"/net/connman/service/wifi_b_home\" s:\"\"");
    EXPECT_EQ(shown_at_request, "connect page");
    ASSERT_TRUE(run_until([&] { return log.has(EINA_LOG_LEVEL_INFO, "Ran connectWifiNetwork successfully."); }));

    // "Ok" goes back to the Wi-Fi list.
    run_for(0.6);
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
    run_for(0.6);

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
    run_for(0.6);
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

constexpr char DEL = '\b', DONE = '\n', BACK = '\x1b';

// A secured network on the Wi-Fi list and its passphrase page, worked with
// the knob and its click only.
struct PasswordPage : NetworkScreens {
    size_t at = 0;   // where the ring stands: it opens on "a"
    LogCapture log;
    StdoutCapture out;

    void SetUp() override
    {
        NetworkScreens::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        wifi_connect_timeout_set(30);
        // The page follows the lists the change signal brings, as start-up
        // wires the client.
        network_start();
        settle();
    }

    void TearDown() override
    {
        wifi_connect_timeout_set(30);
        NetworkScreens::TearDown();
    }

    void open(const std::string &accepted = "Pa5$ x")
    {
        fake_network_service s = service("/s/wifi_home_psk", "wifi", "home", "");
        s.security = {"psk"};
        s.state = "idle";
        s.passphrase = accepted;
        fn->services = {service("/s/eth", "ethernet", "", "192.168.1.10"), s};
        request_list();
        open_wifi_list();
        auto rows = rows_of(top());
        ASSERT_EQ(rows.size(), 2u);
        press(rows[1]);
        ASSERT_TRUE(run_until([&] { return depth() == 3u && wifi_password_view_get().ring; }));
        run_for(0.6);
        at = 0;
    }

    std::string caption() { return text_of(wifi_password_view_get().ring); }
    std::string entry() { return text_of(wifi_password_view_get().entry); }

    void turn(long n)
    {
        for (long i = 0; i < (n < 0 ? -n : n); i++) {
            feed_wheel(w.win, n < 0 ? -1 : 1);
            ecore_main_loop_iterate();
        }
        run_for(0.02);
        long size = static_cast<long>(wifi_ring_size());
        at = static_cast<size_t>(((static_cast<long>(at) + n) % size + size) % size);
    }

    // Turns the shorter way round to ring position to, then clicks.
    void take_at(size_t to)
    {
        long size = static_cast<long>(wifi_ring_size());
        long d = ((static_cast<long>(to) - static_cast<long>(at)) % size + size) % size;
        turn(d > size / 2 ? d - size : d);
        feed_key(w.win, "Return");
        run_for(0.05);
    }

    static size_t index_of(char key)
    {
        wifi_ring_kind kind = key == DEL ? RING_DELETE : key == DONE ? RING_DONE : key == BACK ? RING_BACK : RING_CHAR;
        for (size_t i = 0; i < wifi_ring_size(); i++)
            if (wifi_ring_kind_at(i) == kind && (kind != RING_CHAR || wifi_ring_char_at(i) == key)) return i;
        ADD_FAILURE() << "no ring position for " << int(key);
        return 0;
    }

    void keys(const std::string &text)
    {
        for (char c : text) {
            if (!wifi_password_view_get().ring) return;   // the page went
            take_at(index_of(c));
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

struct KeystrokeCase {
    const char *name;
    std::string keys;
    std::optional<std::string> sent;   // the passphrase of the connect request
    const char *entry;                 // what the entry line shows at the end, on the page
    size_t depth;                      // pages at the end: 2 the list, 3 this page, 4 the connect page
};

const KeystrokeCase keystroke_cases[] = {
    {"characters_then_done", std::string("Pa5$ x") + DONE, "Pa5$ x", nullptr, 4},
    {"delete_at_the_start", std::string() + DEL + DEL + "ab" + DONE, "ab", nullptr, 4},
    {"delete_in_the_middle", std::string("abc") + DEL + DEL + "d" + DONE, "ad", nullptr, 4},
    {"shows_stars_and_the_last", "ab<", std::nullopt, "**&lt;_", 3},
    {"shows_only_the_last_twelve", "abcdefghijklmn", std::nullopt, "…***********n_", 3},
    {"done_with_an_empty_entry", std::string() + DONE, std::nullopt, "_", 3},
    {"everything_deleted_then_done", std::string("x") + DEL + DONE, std::nullopt, "_", 3},
    {"back_leaves_without_sending", std::string("ab") + BACK, std::nullopt, nullptr, 2},
    {"symbols_round_the_back_way", std::string("~}a") + DONE, "~}a", nullptr, 4},
};

}  // namespace

TEST_F(PasswordPage, KeystrokeTable)
{
    for (const KeystrokeCase &c : keystroke_cases) {
        SCOPED_TRACE(c.name);
        fn->svc.calls.clear();
        open();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(caption(), "Esc [a] b");
        EXPECT_EQ(entry(), "_");
        keys(c.keys);
        run_for(0.6);
        EXPECT_EQ(depth(), c.depth);
        auto sent = passphrases_sent();
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], "o:\"/s/wifi_home_psk\" s:\"" + *c.sent + "\"");
        } else {
            EXPECT_TRUE(sent.empty()) << sent[0];
        }
        if (c.entry) {
            EXPECT_EQ(entry(), c.entry);
        }
        while (depth() > 1) go_back();
    }
}

// 63 characters and no more: one more click leaves the entry as it was.
TEST_F(PasswordPage, TakesAtMostSixtyThreeCharacters)
{
    open();
    for (int i = 0; i < 64; i++) {
        feed_key(w.win, "Return");
        ecore_main_loop_iterate();
    }
    run_for(0.05);
    EXPECT_EQ(wifi_password_view_get().length, WIFI_PASSPHRASE_MAX);
    keys(std::string() + DONE);
    ASSERT_TRUE(run_until([&] { return passphrases_sent().size() == 1; }));
    EXPECT_EQ(passphrases_sent()[0], "o:\"/s/wifi_home_psk\" s:\"" + std::string(63, 'a') + "\"");
}

// The whole road: the right passphrase joins the network and "Ok" passes
// over the passphrase page back to the list; a wrong one fails, and "Ok"
// shows the passphrase page again, following the knob, to correct it.
TEST_F(PasswordPage, OutcomeOfTheConnectAndTheWayBack)
{
    open("Pa5$ x");
    Evas_Object *list_page = elm_object_item_content_get(
        static_cast<Elm_Object_Item *>(eina_list_nth(elm_naviframe_items_get(navi), 1)));
    keys(std::string("Pa5$ y") + DONE);
    ASSERT_TRUE(run_until([&] { return depth() == 4u; }));
    EXPECT_NE(find_by_text(top(), "Attempting to connect to Wifi:"), nullptr);
    EXPECT_NE(find_by_text(top(), "home"), nullptr);
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Could not connect to:") != nullptr; }, 5));
    run_for(0.6);
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return depth() == 3u; }));
    run_for(0.6);
    ASSERT_NE(wifi_password_view_get().ring, nullptr);
    EXPECT_EQ(wifi_password_view_get().length, 6u);
    at = index_of(DONE);
    keys(std::string() + DEL + "x" + DONE);   // the knob turns the ring again
    ASSERT_TRUE(run_until([&] { return find_by_text(top(), "Connected to Wifi:") != nullptr; }, 5));
    auto sent = passphrases_sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "o:\"/s/wifi_home_psk\" s:\"Pa5$ x\"");
    run_for(0.6);
    press(find_by_text(top(), "Ok"));
    ASSERT_TRUE(run_until([&] { return depth() == 2u; }));
    EXPECT_EQ(top(), list_page);
    EXPECT_EQ(wifi_password_view_get().ring, nullptr);
    expect_never_written("Pa5$");
}

// What the connect page makes of each answer of the service.
TEST_F(PasswordPage, ConnectOutcomeForEachState)
{
    struct outcome_case {
        const char *name;
        const char *passphrase;
        std::function<void()> arrange;
        const char *shown;
    };
    const outcome_case cases[] = {
        {"online", "Pa5$ x", [] {}, "Connected to Wifi:"},
        // The list it had before the request said "online": only what comes
        // after the service's answer counts.
        {"failure_after_online", "wrong", [this] { fn->services[1].state = "online"; }, "Could not connect to:"},
        {"ready", "whatever",
         [this] {
             fn->svc.overrides["connectWifiNetwork"] = [this](const Eldbus_Message *call) {
                 fn->services[1].state = "ready";
                 Eldbus_Message *reply = eldbus_message_method_return_new(call);
                 eldbus_message_arguments_append(reply, "b", EINA_TRUE);
                 eldbus_connection_send(fn->svc.conn, reply, nullptr, nullptr, -1);
                 fake_network_emit_info_changed(fn);
                 return nullptr;
             };
         },
         "Connected to Wifi:"},
        {"refused", "Pa5$ x", [this] { fn->connect_result = false; }, "Could not connect to:"},
        {"error_reply", "Pa5$ x",
         [this] {
             fn->svc.overrides["connectWifiNetwork"] = [](const Eldbus_Message *call) {
                 return eldbus_message_error_new(call, "net.connman.Error.Failed", "no");
             };
         },
         "Could not connect to:"},
        {"no_change_times_out", "Pa5$ x",
         [this] {
             wifi_connect_timeout_set(0.8);
             fn->svc.overrides["connectWifiNetwork"] = [](const Eldbus_Message *call) {
                 Eldbus_Message *reply = eldbus_message_method_return_new(call);
                 eldbus_message_arguments_append(reply, "b", EINA_TRUE);
                 return reply;
             };
         },
         "No answer from Wifi:"},
    };
    for (const outcome_case &c : cases) {
        SCOPED_TRACE(c.name);
        fn->svc.overrides.clear();
        fn->connect_result = true;
        open();
        ASSERT_FALSE(HasFatalFailure());
        c.arrange();
        settle();
        wifi_connect_page_open(&state, "/s/wifi_home_psk", "home", c.passphrase, elm_naviframe_top_item_get(navi));
        ASSERT_EQ(depth(), 4u);
        EXPECT_NE(find_by_text(top(), "Attempting to connect to Wifi:"), nullptr);
        ASSERT_TRUE(run_until([&] { return find_by_text(top(), c.shown) != nullptr; }, 5)) << c.shown;
        // The outcome stays: later lists do not change it.
        fake_network_emit_info_changed(fn);
        run_for(0.3);
        EXPECT_NE(find_by_text(top(), c.shown), nullptr);
        while (depth() > 1) go_back();
        wifi_connect_timeout_set(30);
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
    wifi_connect_timeout_set(0.5);

    size_t before = allocated_bytes();
    Evas_Object *box = elm_box_add(navi);
    Evas_Object *list = network_wifi_list_of(&state, box, networks.data());
    ASSERT_NE(list, nullptr);
    elm_box_pack_end(box, list);
    evas_object_show(box);
    ui_stack_push(navi, box, PAGE_NORMAL);
    run_for(0.6);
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
        run_for(0.02);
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
        run_for(0.6);
    }
    EXPECT_EQ(depth(), 1u);
    wifi_connect_timeout_set(30);
}
