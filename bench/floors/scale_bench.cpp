// How the program's costs grow with the size of what it holds: CPU time per
// unit at sizes a hundred times apart, the program and the simulated
// services in one process (bench_app), real widgets (the buffer engine, or
// the X window the environment names).
//   errors N        N printer error reports ("onError"), each with a code of
//                   its own, handled and its page pushed and rendered; CPU
//                   per report, and the resident size and heap in use over
//                   those once the first page was drawn
//   errors-floor N  the same pages made and dropped with bare calls, no bus
//   networks N      a network list of N entries (one Ethernet, N - 1 Wi-Fi)
//                   asked for again after each "networkServiceInfoChanged",
//                   ROUNDS times; CPU per entry read (the service builds
//                   each reply in the same process and counts too)
//   mounts N        N mount units announced by "UnitNew", each read
//                   ("Result", "Where") and listed, the service's answers
//                   counted too; then N "UnitRemoved", less the CPU the
//                   service spends sending them; CPU per unit for each phase
//   scale_bench errors|errors-floor|networks|mounts N [ROUNDS]
// Prints key=value lines: cpu_us_per_unit (and for mounts
// removal_cpu_us_per_unit), the count checked, and for errors the memory.
// Environment, for experiments: CODES (distinct codes, default 65,000),
// PAUSE (seconds of main loop between reports), IDLE (seconds before the
// last memory figure, default 0.3).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <malloc.h>
#include <unistd.h>

#include <Elementary.h>

#include "bench_app.h"
#include "network/network.h"
#include "printer/printer_errors.h"
#include "storage/disk.h"
#include "storage/mounts.h"
#include "ui/ui_stack.h"

namespace orvane::bench {
namespace {

bench_app app;

double cpu_us()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + ru.ru_utime.tv_usec + ru.ru_stime.tv_usec;
}

// Runs the loop until done() or seconds pass; false on the time limit.
template <typename F>
bool run_until(F done, double seconds = 60.0)
{
    double end = now() + seconds;
    while (!done()) {
        if (now() > end) return false;
        ecore_main_loop_iterate();
    }
    return true;
}

// The resident size now, in KiB (from /proc/self/statm).
long rss_kib()
{
    long pages = 0, resident = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

size_t page_count()
{
    Eina_List *items = elm_naviframe_items_get(app.state.navi);
    size_t n = eina_list_count(items);
    eina_list_free(items);
    return n;
}

// Each report is a signal with a code of its own (as many distinct codes
// as reports, up to 65,535); the next leaves when its page is on the
// stack. The resident size is taken once the first page is drawn and
// again after the last.
int bench_errors(long n)
{
    Evas *e = evas_object_evas_get(app.win);
    long handled = 0;
    long first_rss = 0;
    size_t first_heap = 0;
    double pause = getenv("PAUSE") ? atof(getenv("PAUSE")) : 0;
    Elm_Object_Item *top = elm_naviframe_top_item_get(app.state.navi);
    double start = cpu_us();
    for (long i = 0; i < n; i++) {
        sim::fake_printer_emit_error(app.printer, 1, static_cast<uint16_t>(100 + i % (getenv("CODES") ? atol(getenv("CODES")) : 65000)), "Nozzle too cold");
        if (!run_until([&] { return elm_naviframe_top_item_get(app.state.navi) != top; })) break;
        top = elm_naviframe_top_item_get(app.state.navi);
        evas_smart_objects_calculate(e);
        evas_render(e);
        if (pause > 0) run_for(pause);
        handled++;
        if (i == 0) {
            first_rss = rss_kib();
            first_heap = mallinfo2().uordblks;
        }
    }
    double used = cpu_us() - start;
    // Pages dropped a moment ago are deleted on the next loop iterations.
    run_for(getenv("IDLE") ? atof(getenv("IDLE")) : 0.3);
    long last_rss = rss_kib();
    printf("heap_over_first_page_kib=%ld\n", static_cast<long>(mallinfo2().uordblks - first_heap) / 1024);
    printf("units=%ld\n", handled);
    printf("pages=%zu\n", page_count());
    printf("cpu_us_per_unit=%.1f\n", used / (handled ? handled : 1));
    printf("rss_first_page_kib=%ld\n", first_rss);
    printf("rss_kib=%ld\n", last_rss);
    printf("rss_over_first_page_kib=%ld\n", last_rss - first_rss);
    return handled == n ? 0 : 1;
}

// The floor of bench_errors: the same widgets as an error page (a box of a
// scroller holding a wrapped label, and a button), made with bare calls,
// pushed on the program's naviframe, the oldest of them deleted once eight
// are on it, rendered each time; no bus. What it leaves behind after N
// pages is what the toolkit itself keeps of pages made and deleted.
int bench_errors_floor(long n)
{
    Evas *e = evas_object_evas_get(app.win);
    Evas_Object *navi = app.state.navi;
    std::vector<Elm_Object_Item *> shown;
    long first_rss = 0;
    size_t first_heap = 0;
    double start = cpu_us();
    for (long i = 0; i < n; i++) {
        if (shown.size() >= 8) {
            elm_object_item_del(shown.front());
            shown.erase(shown.begin());
        }
        Evas_Object *box = elm_box_add(navi);
        Evas_Object *scroller = elm_scroller_add(box);
        elm_scroller_policy_set(scroller, ELM_SCROLLER_POLICY_OFF, ELM_SCROLLER_POLICY_OFF);
        evas_object_size_hint_weight_set(scroller, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        evas_object_size_hint_align_set(scroller, EVAS_HINT_FILL, EVAS_HINT_FILL);
        Evas_Object *label = elm_label_add(scroller);
        elm_label_line_wrap_set(label, ELM_WRAP_MIXED);
        std::string text = "Printer error " + std::to_string(100 + i) + ".<br>Nozzle too cold";
        elm_object_text_set(label, text.c_str());
        evas_object_show(label);
        elm_object_content_set(scroller, label);
        evas_object_show(scroller);
        elm_box_pack_end(box, scroller);
        Evas_Object *button = elm_button_add(box);
        elm_object_text_set(button, "IGNORE");
        evas_object_show(button);
        elm_box_pack_end(box, button);
        evas_object_show(box);
        Elm_Object_Item *item = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, box, nullptr);
        elm_naviframe_item_title_enabled_set(item, EINA_FALSE, EINA_FALSE);
        shown.push_back(item);
        ecore_main_loop_iterate();
        evas_smart_objects_calculate(e);
        evas_render(e);
        if (i == 0) {
            first_rss = rss_kib();
            first_heap = mallinfo2().uordblks;
        }
    }
    double used = cpu_us() - start;
    run_for(0.3);
    printf("units=%ld\n", n);
    printf("cpu_us_per_unit=%.1f\n", used / n);
    printf("rss_first_page_kib=%ld\n", first_rss);
    printf("rss_kib=%ld\n", rss_kib());
    printf("rss_over_first_page_kib=%ld\n", rss_kib() - first_rss);
    printf("heap_over_first_page_kib=%ld\n", static_cast<long>(mallinfo2().uordblks - first_heap) / 1024);
    return 0;
}

size_t networks_listed()
{
    size_t k = 0;
    for (const network_data *p = network_current(); p && p->obj_path; p++) k++;
    return k;
}

int bench_networks(long n, long rounds)
{
    auto &services = app.network->services;
    services.resize(1);
    for (long i = 1; i < n; i++) {
        sim::fake_network_service w;
        w.obj_path = "/net/connman/service/wifi_" + std::to_string(i) + "_managed_psk";
        w.ssid = "network-" + std::to_string(i);
        w.tech = "wifi";
        w.security = {"psk"};
        services.push_back(w);
    }
    long done = 0;
    double start = cpu_us();
    for (long r = 0; r < rounds; r++) {
        const network_data *before = network_current();
        auto held = network_list_ref(before);   // so the next array cannot take its address
        sim::fake_network_emit_info_changed(app.network);
        if (!run_until([&] { return network_current() != before && networks_listed() == static_cast<size_t>(n); }))
            break;
        done++;
    }
    double used = cpu_us() - start;
    printf("units=%ld\n", done ? static_cast<long>(networks_listed()) : 0);
    printf("cpu_us_per_unit=%.2f\n", used / (done ? done * n : 1));
    return done == rounds ? 0 : 1;
}

// Every mount point is a USB stick.
Eeze_Disk *_disk_new(const char *where)
{
    return reinterpret_cast<Eeze_Disk *>(strdup(where));
}
void _disk_scan(Eeze_Disk *) {}
Eeze_Disk_Type _disk_type(Eeze_Disk *)
{
    return EEZE_DISK_TYPE_USB;
}
const char *_disk_devpath(Eeze_Disk *)
{
    return "/dev/sdb1";
}
const char *_disk_mount_point(Eeze_Disk *d)
{
    return reinterpret_cast<const char *>(d);
}
void _disk_free(Eeze_Disk *d)
{
    free(d);
}
const disk_ops usb_disks = {_disk_new, _disk_scan, _disk_type, _disk_devpath, _disk_mount_point, _disk_free};

// The units removed in batches, as they came; false when the list did not
// empty. The CPU the simulated systemd spends sending its signals is added
// to service_us: it is not the program's. A function of its own so that a
// profiler can count it alone (callgrind --toggle-collect).
__attribute__((noinline)) bool mounts_remove_all(const std::vector<std::pair<std::string, std::string>> &units,
                                                 size_t before, double *service_us)
{
    constexpr size_t BATCH = 50;
    bool removed = true;
    for (size_t i = 0; i < units.size() && removed; i += BATCH) {
        size_t end = std::min(units.size(), i + BATCH);
        double sending = cpu_us();
        for (size_t k = i; k < end; k++)
            sim::fake_systemd_emit_unit_removed(app.systemd, units[k].first, units[k].second);
        *service_us += cpu_us() - sending;
        removed = run_until([&] { return eina_list_count(app.state.mounts) == before + units.size() - end; });
    }
    return removed;
}

// Removals of mount units that never became media (system mounts going
// away), n of them while every medium is listed; the CPU of sending them
// is added to service_us. A function of its own for callgrind.
__attribute__((noinline)) bool mounts_remove_strays(long n, double *service_us)
{
    constexpr long BATCH = 50;
    for (long i = 0; i < n; i += BATCH) {
        double sending = cpu_us();
        for (long k = i; k < std::min(n, i + BATCH); k++) {
            std::string name = "sys-stray" + std::to_string(k) + ".mount";
            sim::fake_systemd_emit_unit_removed(app.systemd, name, sim::fake_systemd_unit_path(name));
        }
        *service_us += cpu_us() - sending;
        // A marker behind the batch: once its removal is handled, so are
        // the batch's (signals keep their order).
        sim::fake_systemd_emit_unit_removed(app.systemd, "media-usb0.mount", sim::fake_systemd_unit_path("media-usb0.mount"));
        size_t before = eina_list_count(app.state.mounts);
        if (!run_until([&] { return eina_list_count(app.state.mounts) < before; })) return false;
        // The marker took a medium: it comes back for the next batch.
        sim::fake_systemd_emit_unit_new(app.systemd, "media-usb0.mount", sim::fake_systemd_unit_path("media-usb0.mount"));
        if (!run_until([&] { return eina_list_count(app.state.mounts) == before && mounts_in_flight() == 0; }))
            return false;
    }
    return true;
}

int bench_mounts(long n)
{
    disk_ops_set(&usb_disks);
    std::vector<std::pair<std::string, std::string>> units;
    for (long i = 0; i < n; i++) {
        std::string name = "media-usb" + std::to_string(i) + ".mount";
        sim::fake_unit *u = sim::fake_systemd_unit_add(app.systemd, name, "/media/usb" + std::to_string(i),
                                                       "success", false);
        units.emplace_back(u->name, u->path);
    }
    run_for(0.2);
    // The units come in batches, as a hub of sticks would bring them: a
    // thousand property reads in flight at once would meet the bus's limit
    // of pending replies per connection.
    constexpr size_t BATCH = 50;
    size_t before = eina_list_count(app.state.mounts);
    bool listed = true, removed = true;
    double start = cpu_us();
    for (size_t i = 0; i < units.size() && listed; i += BATCH) {
        size_t end = std::min(units.size(), i + BATCH);
        for (size_t k = i; k < end; k++) sim::fake_systemd_emit_unit_new(app.systemd, units[k].first, units[k].second);
        listed = run_until([&] { return eina_list_count(app.state.mounts) == before + end && mounts_in_flight() == 0; });
    }
    double admitted = cpu_us() - start;
    // Units that were never media removed while all n media are listed.
    double stray_service = 0;
    start = cpu_us();
    bool strays = listed && mounts_remove_strays(n, &stray_service);
    double stray = cpu_us() - start - stray_service;
    start = cpu_us();
    double service = 0;
    removed = mounts_remove_all(units, before, &service);
    double removal = cpu_us() - start - service;
    printf("units=%ld\n", listed ? n : 0);
    printf("removed=%ld\n", removed ? n : 0);
    printf("cpu_us_per_unit=%.1f\n", admitted / n);
    printf("removal_cpu_us_per_unit=%.1f\n", removal / n);
    printf("removal_service_cpu_us_per_unit=%.1f\n", service / n);
    printf("stray_removal_cpu_us_per_unit=%.1f\n", strays ? stray / n : -1.0);
    return listed && removed ? 0 : 1;
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane::bench;
    const char *what = argc > 2 ? argv[1] : "";
    long n = argc > 2 ? atol(argv[2]) : 0;
    long rounds = argc > 3 ? atol(argv[3]) : 10;
    if (n < 1 || rounds < 1 || (strcmp(what, "errors") && strcmp(what, "errors-floor") && strcmp(what, "networks") &&
                                      strcmp(what, "mounts"))) {
        fprintf(stderr, "usage: %s errors|errors-floor|networks|mounts N [ROUNDS]\n", argv[0]);
        return 2;
    }
    if (!bench_app_start(&app)) return 1;
    int rc = !strcmp(what, "errors") ? bench_errors(n) : !strcmp(what, "errors-floor") ? bench_errors_floor(n) : !strcmp(what, "networks") ? bench_networks(n, rounds)
                                                                                    : bench_mounts(n);
    fflush(stdout);
    _exit(rc);
}
ELM_MAIN()
