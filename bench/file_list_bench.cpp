// How a file page scales: fills a folder with N entries (half G-code files,
// a tenth directories, the rest other files), opens it as the internal
// storage page in a 128 x 64 window and waits for the first frame that shows
// its rows, then until every row is laid out. Prints
//   entries=N rows=R kind_stats=S build_ms=T page_ms=P peak_kib=K base_kib=B
//   list_w=W content_w=CW content_h=CH frame_cpu_ms=F settled_ms=SM
//   settled_cpu_ms=C settled_peak_kib=SK
// build_ms: from the call that opens the page to that frame; page_ms: the
// part spent building the page (listing, sorting, adding rows); kind_stats:
// entries whose kind needed a stat; peak_kib: the process's peak resident
// size at that frame, base_kib: the same just before the page was opened;
// list_w, content_w, content_h: the list's width and the size of all its
// rows laid out; settled_ms: from the opening until that size last changed
// (a list that places rows in idle time would grow after the frame; polled
// every 50 ms); frame_cpu_ms, settled_cpu_ms: the process's CPU time from
// the opening to the frame and to that moment; settled_peak_kib: the peak
// resident size at the end.
//   file_list_bench --entries N [--keep DIR]   makes the folder in /tmp (or DIR)
//   file_list_bench --dir DIR                  lists an existing folder
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <Ecore_File.h>
#include <Elementary.h>

#include "app/orvane_data.h"
#include "screens/files/file_browser.h"
#include "storage/internal_storage.h"
#include "ui/pooled_list.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace {

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

long peak_kib()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

struct run_data {
    long entries = 0;
    double opened = 0, built = 0, frame = 0;
    double opened_cpu = 0, frame_cpu = 0;
    double settled = 0, settled_cpu = 0;   // when the rows' height last grew
    Evas_Coord settle_h = -1;
    long base_kib = 0, frame_peak_kib = 0;
    int realized = 0;
    Evas_Object *list = nullptr;
    orvane::orvane_data state{};
} run;

bool fill(const std::string &dir, long n)
{
    if (!ecore_file_mkpath(dir.c_str())) return false;
    char name[64];
    for (long i = 0; i < n; i++) {
        if (i % 10 == 0) {
            snprintf(name, sizeof name, "/dir%06ld", i);
            if (!ecore_file_mkdir((dir + name).c_str())) return false;
            continue;
        }
        snprintf(name, sizeof name, i % 2 ? "/part%06ld.gcode" : "/model%06ld.stl", i);
        FILE *f = fopen((dir + name).c_str(), "w");
        if (!f) return false;
        fclose(f);
    }
    return true;
}

double cpu_ms()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Whatever the list lays out after the first frame (a genlist places the
// rows it did not show in idle time) ends when the height of the laid-out
// rows stops changing; the CPU time and peak memory then count it.
Eina_Bool _cb_settled(void *)
{
    long rows = run.list ? static_cast<long>(orvane::pooled_list_count(run.list)) : 0;
    // The width the rows were laid out in: the list's own width unless a
    // row is wider than the window.
    Evas_Coord content_w = 0, content_h = 0, list_w = 0;
    if (run.list) {
        elm_scroller_child_size_get(run.list, &content_w, &content_h);
        evas_object_geometry_get(run.list, nullptr, nullptr, &list_w, nullptr);
    }
    printf("entries=%ld rows=%ld kind_stats=%lu build_ms=%.1f page_ms=%.1f peak_kib=%ld base_kib=%ld"
           " list_w=%d content_w=%d content_h=%d frame_cpu_ms=%.1f settled_ms=%.1f settled_cpu_ms=%.1f"
           " settled_peak_kib=%ld shown=%zu\n",
           run.entries, rows, orvane::file_browser_stat_count(), (run.frame - run.opened) * 1e3,
           (run.built - run.opened) * 1e3, run.frame_peak_kib, run.base_kib, list_w, content_w, content_h,
           run.frame_cpu - run.opened_cpu, (run.settled - run.opened) * 1e3, run.settled_cpu - run.opened_cpu,
           peak_kib(), run.list ? orvane::pooled_list_rows_shown(run.list) : 0);
    fflush(stdout);
    elm_exit();
    return ECORE_CALLBACK_CANCEL;
}

// Every 50 ms: the height of the rows laid out so far; half a second
// without a change, the list is settled.
Eina_Bool _cb_settle_poll(void *)
{
    Evas_Coord h = 0;
    if (run.list) elm_scroller_child_size_get(run.list, nullptr, &h);
    double t = now();
    if (h != run.settle_h) {
        run.settle_h = h;
        run.settled = t;
        run.settled_cpu = cpu_ms();
        return ECORE_CALLBACK_RENEW;
    }
    if (t - run.settled < 0.5) return ECORE_CALLBACK_RENEW;
    return _cb_settled(nullptr);
}

void _cb_render_post(void *, Evas *e, void *)
{
    // The page's rows are there from the start: its first frame shows them.
    run.realized = static_cast<int>(orvane::pooled_list_rows_shown(run.list));
    if (run.realized == 0) return;
    run.frame = now();
    run.frame_cpu = cpu_ms();
    run.frame_peak_kib = peak_kib();
    evas_event_callback_del(e, EVAS_CALLBACK_RENDER_POST, _cb_render_post);
    run.settle_h = -1;
    ecore_timer_add(0.05, _cb_settle_poll, nullptr);
}

// The list of the page just pushed.
Evas_Object *page_list(Evas_Object *navi)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    Evas_Object *box = top ? elm_object_item_content_get(top) : nullptr;
    if (!box) return nullptr;
    Eina_List *children = elm_box_children_get(box);
    Evas_Object *found = nullptr;
    void *c;
    EINA_LIST_FREE(children, c)
    {
        auto *o = static_cast<Evas_Object *>(c);
        if (orvane::pooled_list_is(o)) found = o;
    }
    return found;
}

}  // namespace

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    std::string dir;
    bool made = false;
    if (argc >= 3 && !strcmp(argv[1], "--entries")) {
        run.entries = atol(argv[2]);
        dir = argc == 5 && !strcmp(argv[3], "--keep") ? argv[4] : "/tmp/orvane-bench-" + std::to_string(getpid());
        if (ecore_file_exists(dir.c_str()) && argc != 5) return 1;
        if (!ecore_file_exists(dir.c_str())) {
            if (!fill(dir, run.entries)) {
                perror(dir.c_str());
                return 1;
            }
            made = argc != 5;
        }
    } else if (argc == 3 && !strcmp(argv[1], "--dir")) {
        dir = argv[2];
        Eina_List *names = ecore_file_ls(dir.c_str());
        run.entries = static_cast<long>(eina_list_count(names));
        void *n;
        EINA_LIST_FREE(names, n) free(n);
    } else {
        fprintf(stderr, "usage: %s --entries N [--keep DIR] | --dir DIR\n", argv[0]);
        return 2;
    }

    input_init();   // the knob's event types, as start-up makes them
    // The program's theme, as start-up lays it over the toolkit's.
    if (const char *data = getenv("ORVANE_DATA_DIR"))
        elm_theme_overlay_add(nullptr, (std::string(data) + "/themes/default.edj").c_str());
    Evas_Object *win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    Evas_Object *navi = elm_naviframe_add(win);
    elm_naviframe_prev_btn_auto_pushed_set(navi, EINA_FALSE);
    elm_naviframe_content_preserve_on_pop_set(navi, EINA_FALSE);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);
    run.state.navi = navi;
    Evas_Object *bottom = elm_label_add(navi);
    elm_object_text_set(bottom, "menu");
    ui_stack_push(navi, bottom, PAGE_BOTTOM);
    evas_object_show(win);
    // Let the window settle, so that the figures are the page alone.
    for (int i = 0; i < 5; i++) ecore_main_loop_iterate();

    internal_storage_set(dir.c_str());
    run.base_kib = peak_kib();
    run.opened_cpu = cpu_ms();
    run.opened = now();
    menu_internal_storage(&run.state);
    run.built = now();
    run.list = page_list(navi);
    if (!run.list) {
        fprintf(stderr, "no file page was pushed\n");
        return 1;
    }
    evas_event_callback_add(evas_object_evas_get(win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);

    Ecore_Timer *limit = ecore_timer_add(30.0, [](void *) -> Eina_Bool {
        fprintf(stderr, "file_list_bench: no frame with rows within 30 s\n");
        elm_exit();
        return ECORE_CALLBACK_CANCEL;
    }, nullptr);
    elm_run();
    ecore_timer_del(limit);
    evas_object_del(win);
    if (made) ecore_file_recursive_rm(dir.c_str());
    return 0;
}
ELM_MAIN()
