// The Wi-Fi list page with a list of N networks, opened together with the
// list request it shows, against a floor that does the same work with bare
// calls. The services run in another process (bench_services --networks N)
// on the bus of DBUS_SYSTEM_BUS_ADDRESS.
//   wifi_list_bench program N  the program's start-up wiring; once its
//                              network client holds the service's N entries
//                              the list is asked for again as a change
//                              signal makes the client ask, and when the
//                              reply is applied the page is opened as the
//                              "Manage WiFi" row opens it
//   wifi_list_bench floor N    a bare window with a naviframe over a bottom
//                              page: the same request with Eldbus, every
//                              record read and kept as the client keeps it,
//                              then the page's widgets built bare (a title,
//                              a scroller of "list" buttons with a "Return"
//                              row first, a rule and a footer) and pushed;
//                              it builds buttons for the rows a screen
//                              shows (POOL_ROWS), whatever N is: a list
//                              whose widgets grow with the networks costs
//                              more than linear time in the toolkit's box
// Both are timed from the request to the first frame in which the new page
// lies inside the naviframe, in the same loop: the reply is applied by the
// reply handler, the page built once the loop sees it. Prints
//   entries=N rows=R reply_ms=A page_ms=B total_ms=T cpu_ms=C added_kib=K
// reply_ms: request to the list applied; page_ms: from there to the frame;
// cpu_ms: the process's CPU time over the whole span; added_kib: the peak
// resident size at the frame less the peak before the request.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <Elementary.h>

#include "bench_app.h"
#include "core/log.h"
#include "network/network.h"
#include "screens/network/network_screens.h"

namespace orvane::bench {
namespace {

struct wifi_run {
    Evas_Object *win = nullptr;
    Evas_Object *navi = nullptr;
    Evas_Object *page = nullptr;     // the pushed page, once pushed
    bool framed = false;
    double start = 0, applied = 0, frame = 0;
    double start_cpu = 0, frame_cpu = 0;
    long start_kib = 0, frame_kib = 0;
    // The floor's own list, kept as the client keeps its records.
    Eldbus_Proxy *proxy = nullptr;
    std::vector<network_data> records;
    bool parsed = false;
};

wifi_run r;

// Rows the floor builds: as many as the page's list keeps, the rows the
// 128 x 64 screen shows ("Return" and three networks).
constexpr size_t POOL_ROWS = 4;

double cpu_ms()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

long peak_kib()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

template <typename F>
bool loop_until(F done, double seconds)
{
    double end = now() + seconds;
    while (!done()) {
        if (now() > end) return false;
        ecore_main_loop_iterate();
    }
    return true;
}

// The first frame in which the pushed page lies inside the naviframe.
void _cb_render_post(void *, Evas *, void *)
{
    if (!r.page || r.framed) return;
    Elm_Object_Item *top = elm_naviframe_top_item_get(r.navi);
    if (!top || elm_object_item_content_get(top) != r.page) return;
    Evas_Coord nx, ny, nw, nh, px, py, pw, ph;
    evas_object_geometry_get(r.navi, &nx, &ny, &nw, &nh);
    evas_object_geometry_get(r.page, &px, &py, &pw, &ph);
    if (px < nx || py < ny || px + pw > nx + nw || py + ph > ny + nh) return;
    r.frame = now();
    r.frame_cpu = cpu_ms();
    r.frame_kib = peak_kib();
    r.framed = true;
}

size_t listed()
{
    size_t k = 0;
    for (const network_data *p = network_current(); p && p->obj_path; p++) k++;
    return k;
}

// Rows of a page built of item-list buttons (the Return row included).
long button_rows(Evas_Object *page)
{
    long n = 0;
    std::vector<Evas_Object *> todo{page};
    while (!todo.empty()) {
        Evas_Object *o = todo.back();
        todo.pop_back();
        const char *type = elm_object_widget_check(o) ? elm_object_widget_type_get(o) : nullptr;
        if (type && !strcmp(type, "Elm_Button")) {
            n++;
            continue;
        }
        const char *kind = evas_object_type_get(o);
        static const char *const plain[] = {"rectangle", "image", "text", "textblock", "textgrid",
                                            "line", "polygon", "vg"};
        bool smart = kind != nullptr;
        for (const char *p : plain)
            if (smart && !strcmp(kind, p)) smart = false;
        if (!smart) continue;
        Eina_List *kids = evas_object_smart_members_get(o);
        void *kid;
        EINA_LIST_FREE(kids, kid) todo.push_back(static_cast<Evas_Object *>(kid));
    }
    return n;
}

int run_program(long n)
{
    orvane_data state{};
    r.win = bench_program_window(&state);
    if (!r.win) return 1;
    r.navi = state.navi;
    run_for(1.0);
    if (!loop_until([&] { return listed() == static_cast<size_t>(n); }, 30.0)) {
        fprintf(stderr, "wifi_list_bench: the client holds %zu entries of %ld\n", listed(), n);
        return 1;
    }
    run_for(0.5);
    evas_event_callback_add(evas_object_evas_get(r.win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);
    const network_data *before = network_current();
    auto held = network_list_ref(before);   // so the new array cannot take its address
    r.start_kib = peak_kib();
    r.start_cpu = cpu_ms();
    r.start = now();
    network_list_request();
    if (!loop_until([&] { return network_current() != before; }, 30.0)) return 1;
    r.applied = now();
    held.reset();
    Elm_Object_Item *top = elm_naviframe_top_item_get(r.navi);
    _network_wifi_manage_cb(&state, nullptr, nullptr);
    Elm_Object_Item *opened = elm_naviframe_top_item_get(r.navi);
    if (opened == top) {
        fprintf(stderr, "wifi_list_bench: the Wi-Fi list did not open\n");
        return 1;
    }
    r.page = elm_object_item_content_get(opened);
    return 0;
}

void _on_floor_list(void *, const Eldbus_Message *msg, Eldbus_Pending *)
{
    Eldbus_Message_Iter *array = nullptr, *record = nullptr;
    if (eldbus_message_error_get(msg, nullptr, nullptr) ||
        strcmp(eldbus_message_signature_get(msg), "a(ossssybbbssas)") ||
        !eldbus_message_arguments_get(msg, "a(ossssybbbssas)", &array))
        return;
    while (eldbus_message_iter_get_and_next(array, 'r', &record)) {
        const char *path, *st, *error, *ssid, *tech, *ipv4, *ipv6, *sec;
        unsigned char strength;
        Eina_Bool favorite, immutable, autoconnect;
        Eldbus_Message_Iter *security = nullptr;
        if (!eldbus_message_iter_arguments_get(record, "ossssybbbssas", &path, &st, &error, &ssid, &tech,
                                               &strength, &favorite, &immutable, &autoconnect, &ipv4, &ipv6,
                                               &security))
            return;
        network_data d{};
        d.obj_path = strdup(path);
        d.tech = !strcmp(tech, "wifi") ? TECH_WIFI : !strcmp(tech, "ethernet") ? TECH_ETHERNET : TECH_UNKNOWN;
        snprintf(d.ipv4, sizeof d.ipv4, "%s", ipv4);
        snprintf(d.ipv6, sizeof d.ipv6, "%s", ipv6);
        snprintf(d.ssid, sizeof d.ssid, "%s", ssid);
        snprintf(d.state, sizeof d.state, "%s", st);
        while (eldbus_message_iter_get_and_next(security, 's', &sec))
            if (strcmp(sec, "none")) d.secured = true;
        r.records.push_back(d);
    }
    r.parsed = true;
}

void _cb_floor_row(void *, Evas_Object *, void *)
{
}

Evas_Object *floor_button(Evas_Object *box, const char *text, Evas_Object *icon)
{
    Evas_Object *b = elm_button_add(box);
    elm_object_style_set(b, "list");
    elm_object_text_set(b, text);
    if (icon) elm_object_part_content_set(b, "icon", icon);
    evas_object_smart_callback_add(b, "clicked", _cb_floor_row, nullptr);
    evas_object_size_hint_weight_set(b, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(b, EVAS_HINT_FILL, 0);
    evas_object_show(b);
    elm_box_pack_end(box, b);
    return b;
}

// The page's widgets, built bare from the floor's records.
Evas_Object *floor_page(Evas_Object *parent)
{
    Evas_Object *page = elm_box_add(parent);
    Evas_Object *title = elm_label_add(page);
    elm_object_style_set(title, "title");
    elm_object_text_set(title, "Wifi Networks");
    elm_label_ellipsis_set(title, EINA_TRUE);
    evas_object_size_hint_align_set(title, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(title);
    elm_box_pack_end(page, title);

    Evas_Object *scroller = elm_scroller_add(page);
    elm_scroller_bounce_set(scroller, EINA_FALSE, EINA_FALSE);
    elm_scroller_policy_set(scroller, ELM_SCROLLER_POLICY_OFF, ELM_SCROLLER_POLICY_AUTO);
    evas_object_size_hint_weight_set(scroller, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(scroller, EVAS_HINT_FILL, EVAS_HINT_FILL);
    Evas_Object *rows = elm_box_add(scroller);
    evas_object_size_hint_weight_set(rows, EVAS_HINT_EXPAND, 0);
    elm_object_content_set(scroller, rows);
    evas_object_show(rows);
    Evas_Object *home = elm_icon_add(rows);
    elm_icon_standard_set(home, "user-home");
    evas_object_show(home);
    floor_button(rows, "Return", home);
    size_t built = 1;
    for (const network_data &d : r.records) {
        if (d.tech != TECH_WIFI) continue;
        if (built++ == POOL_ROWS) break;
        char *label = elm_entry_utf8_to_markup(d.ssid);
        floor_button(rows, label, nullptr);
        free(label);
    }
    evas_object_show(scroller);
    elm_box_pack_end(page, scroller);

    Evas_Object *rule = elm_separator_add(page);
    elm_separator_horizontal_set(rule, EINA_TRUE);
    evas_object_size_hint_weight_set(rule, EVAS_HINT_EXPAND, 0);
    evas_object_show(rule);
    elm_box_pack_end(page, rule);
    Evas_Object *footer = elm_label_add(page);
    elm_label_ellipsis_set(footer, EINA_TRUE);
    evas_object_size_hint_align_set(footer, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(footer);
    elm_box_pack_end(page, footer);
    evas_object_show(page);
    return page;
}

int run_floor(long n)
{
    r.win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(r.win, 128, 64);
    Evas_Object *bg = elm_bg_add(r.win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(r.win, bg);
    evas_object_show(bg);
    r.navi = elm_naviframe_add(r.win);
    evas_object_size_hint_weight_set(r.navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(r.win, r.navi);
    evas_object_show(r.navi);
    Evas_Object *bottom = elm_button_add(r.navi);
    elm_object_text_set(bottom, "NETWORK");
    evas_object_show(bottom);
    Elm_Object_Item *it = elm_naviframe_item_push(r.navi, nullptr, nullptr, nullptr, bottom, nullptr);
    elm_naviframe_item_title_enabled_set(it, EINA_FALSE, EINA_FALSE);
    evas_object_show(r.win);

    Eldbus_Connection *conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
    if (!conn) return 1;
    Eldbus_Object *obj = eldbus_object_get(conn, "nl.quorvel.network", "/nl/quorvel/network");
    r.proxy = eldbus_proxy_get(obj, "nl.quorvel");
    // The program's start-up asks once before it is timed: so does the floor.
    eldbus_proxy_call(r.proxy, "getNetworkServicesInfo", _on_floor_list, nullptr, -1, "b", EINA_TRUE);
    run_for(1.0);
    if (!loop_until([] { return r.parsed; }, 30.0) || r.records.size() != static_cast<size_t>(n)) {
        fprintf(stderr, "wifi_list_bench: the floor read %zu entries of %ld\n", r.records.size(), n);
        return 1;
    }
    run_for(0.5);
    for (network_data &d : r.records) free(d.obj_path);
    r.records.clear();
    r.parsed = false;

    evas_event_callback_add(evas_object_evas_get(r.win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);
    r.start_kib = peak_kib();
    r.start_cpu = cpu_ms();
    r.start = now();
    eldbus_proxy_call(r.proxy, "getNetworkServicesInfo", _on_floor_list, nullptr, -1, "b", EINA_TRUE);
    if (!loop_until([] { return r.parsed; }, 30.0)) return 1;
    r.applied = now();
    Evas_Object *page = floor_page(r.navi);
    Elm_Object_Item *pushed = elm_naviframe_item_push(r.navi, nullptr, nullptr, nullptr, page, nullptr);
    elm_naviframe_item_title_enabled_set(pushed, EINA_FALSE, EINA_FALSE);
    r.page = page;
    return 0;
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane::bench;
    bool program = argc == 3 && !strcmp(argv[1], "program");
    bool floor = argc == 3 && !strcmp(argv[1], "floor");
    long n = argc == 3 ? atol(argv[2]) : 0;
    if ((!program && !floor) || n < 2) {
        fprintf(stderr, "usage: %s program|floor N\n", argv[0]);
        return 2;
    }
    orvane::log_init();
    elm_need_eldbus();
    int rc = program ? run_program(n) : run_floor(n);
    if (rc) return rc;
    if (!loop_until([] { return r.framed; }, 60.0)) {
        fprintf(stderr, "wifi_list_bench: the page never lay inside the naviframe\n");
        return 1;
    }
    printf("entries=%ld rows=%ld reply_ms=%.2f page_ms=%.2f total_ms=%.2f cpu_ms=%.2f added_kib=%ld\n", n,
           button_rows(r.page), (r.applied - r.start) * 1e3, (r.frame - r.applied) * 1e3,
           (r.frame - r.start) * 1e3, r.frame_cpu - r.start_cpu, r.frame_kib - r.start_kib);
    fflush(stdout);
    _exit(0);
}
ELM_MAIN()
