// What a file's own facts cost, in a 128 x 64 window of the buffer engine:
//
//   preview: the pre-print page of a file with a 64 x 64 PNG thumbnail
//   against the same page of a file without one (its floor), from the call
//   that builds it to the first frame that shows it, the facts already kept
//   (as the file list's footer leaves them) and read afresh (the reading in
//   its thread included, until the preview is on screen).
//
//   list: a file page of N entries (hard links to the sample files, half of
//   them with a thumbnail) built and shown, then the knob walked 50 rows and
//   rested: the time from the rest to the footer showing the focused file's
//   facts, and how many files were read (one: only the focused file).
//
// Prints one line per figure:
//   preview kept_ms=.. floor_kept_ms=.. ratio_kept=.. fresh_ms=.. floor_fresh_ms=.. ratio_fresh=..
//   list entries=N build_ms=.. walk_ms=.. footer_ms=.. files_read=R
//   facts_bench SAMPLES_DIR [--entries N] [--runs R]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include <Ecore_File.h>
#include <Elementary.h>

#include "app/orvane_data.h"
#include "printer/print_data.h"
#include "screens/files/file_browser.h"
#include "screens/print/print_facts.h"
#include "screens/print/print_screens.h"
#include "storage/gcode_reader.h"
#include "storage/internal_storage.h"
#include "ui/pooled_list.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace {

using namespace orvane;

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct world {
    Evas_Object *win = nullptr, *navi = nullptr;
    orvane_data state{};
    bool rendered = false;
};
world w;

void _cb_render_post(void *, Evas *, void *)
{
    w.rendered = true;
}

// Iterates the loop until done() holds (or 10 s pass).
template <typename F> bool loop_until(F done)
{
    double limit = now() + 10;
    while (!done()) {
        if (now() > limit) return false;
        ecore_main_loop_iterate();
    }
    return true;
}

// Renders until a frame has been drawn.
void frame()
{
    w.rendered = false;
    loop_until([] { return w.rendered; });
}

// The pre-print page of path, built and drawn; with_preview: until its
// preview is on screen too. Milliseconds.
double pre_print_ms(const std::string &path, bool with_preview)
{
    orvane_print_data_set(&w.state.print, path.c_str());
    double t0 = now();
    Evas_Object *page = orvane_pre_print(w.navi, &w.state);
    evas_object_resize(page, 128, 64);
    evas_object_move(page, 0, 0);
    evas_object_show(page);
    if (with_preview) {
        Evas_Object *box = nullptr;
        // The page's upper box is the one the preview hangs on.
        std::vector<Evas_Object *> todo{page};
        while (!todo.empty() && !box) {
            Evas_Object *o = todo.back();
            todo.pop_back();
            if (evas_object_data_get(o, "print_preview")) box = o;
            // Only smart objects have members; asking a plain one logs an error.
            const char *type = evas_object_type_get(o);
            if (type && (!strcmp(type, "rectangle") || !strcmp(type, "text") || !strcmp(type, "textblock") ||
                         !strcmp(type, "image")))
                continue;
            Eina_List *kids = evas_object_smart_members_get(o), *l;
            void *k;
            EINA_LIST_FOREACH(kids, l, k) todo.push_back(static_cast<Evas_Object *>(k));
            eina_list_free(kids);
        }
        if (!box || !loop_until([&] { return print_preview_image_get(box) != nullptr; })) {
            fprintf(stderr, "facts_bench: no preview on the pre-print page of %s\n", path.c_str());
            exit(1);
        }
    }
    frame();
    double ms = (now() - t0) * 1e3;
    evas_object_del(page);
    frame();
    return ms;
}

void preview_figures(const std::string &samples, int runs)
{
    const std::string with = samples + "/benchy.gcode", without = samples + "/cable_clip.gcode";
    std::vector<double> kept, floor_kept, fresh, floor_fresh;
    for (int i = 0; i < runs; i++) {
        gcode_facts_cache_clear();
        fresh.push_back(pre_print_ms(with, true));
        floor_fresh.push_back(pre_print_ms(without, false));
        // Both files' facts are kept now.
        kept.push_back(pre_print_ms(with, true));
        floor_kept.push_back(pre_print_ms(without, false));
    }
    double k = median(kept), fk = median(floor_kept), f = median(fresh), ff = median(floor_fresh);
    printf("preview kept_ms=%.2f floor_kept_ms=%.2f ratio_kept=%.2f fresh_ms=%.2f floor_fresh_ms=%.2f "
           "ratio_fresh=%.2f runs=%d\n",
           k, fk, fk > 0 ? k / fk : 0, f, ff, ff > 0 ? f / ff : 0, runs);
}

Evas_Object *page_list()
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(w.navi);
    Evas_Object *box = top ? elm_object_item_content_get(top) : nullptr;
    Eina_List *children = box ? elm_box_children_get(box) : nullptr;
    Evas_Object *found = nullptr;
    void *c;
    EINA_LIST_FREE(children, c)
    {
        if (pooled_list_is(static_cast<Evas_Object *>(c))) found = static_cast<Evas_Object *>(c);
    }
    return found;
}

Evas_Object *page_footer()
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(w.navi);
    Evas_Object *box = top ? elm_object_item_content_get(top) : nullptr;
    Eina_List *children = box ? elm_box_children_get(box) : nullptr;
    Evas_Object *last = children ? static_cast<Evas_Object *>(eina_list_last_data_get(children)) : nullptr;
    eina_list_free(children);
    return last;
}

bool list_figures(const std::string &samples, long entries)
{
    char tmpl[] = "/tmp/orvane-facts-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    std::string dir = tmpl;
    char name[64];
    for (long i = 0; i < entries; i++) {
        snprintf(name, sizeof name, "/part%06ld.gcode", i);
        const char *src = i % 2 ? "/benchy.gcode" : "/cable_clip.gcode";
        if (link((samples + src).c_str(), (dir + name).c_str()) != 0) {
            perror("link");
            ecore_file_recursive_rm(dir.c_str());
            return false;
        }
    }
    gcode_facts_cache_clear();
    internal_storage_set(dir.c_str());
    unsigned long reads = gcode_facts_files_read();
    double t0 = now();
    menu_internal_storage(&w.state);
    Evas_Object *list = page_list();
    frame();
    double build = (now() - t0) * 1e3;
    loop_until([&] { return list && pooled_list_has_focus(list); });
    // 50 knob steps as fast as the loop takes them, then the rest.
    double t1 = now();
    Evas *e = evas_object_evas_get(w.win);
    for (int i = 0; i < 50; i++) {
        evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
        evas_event_feed_mouse_wheel(e, 0, 1, 0, nullptr);
        ecore_main_loop_iterate();
    }
    frame();
    double walk = (now() - t1) * 1e3;
    size_t focus = list ? pooled_list_focus_get(list) : 0;
    const _filelist_entry_data *row = file_browser_row_at(list, focus);
    std::string want;
    if (row && row->name) {
        gcode_facts facts;
        gcode_facts_read_file(file_browser_row_path(row).c_str(), &facts, nullptr, nullptr);
        want = print_facts_summary(facts);
    }
    unsigned long own_reads = 1;   // the one just made to know what to wait for
    double t2 = now();
    Evas_Object *footer = page_footer();
    bool shown = loop_until([&] {
        const char *t = footer ? elm_object_text_get(footer) : nullptr;
        return !want.empty() && t && want == t;
    });
    double footer_ms = (now() - t2) * 1e3;
    printf("list entries=%ld build_ms=%.1f walk_ms=%.1f footer_ms=%.1f files_read=%lu focus=%zu shown=%d\n", entries,
           build, walk, footer_ms, gcode_facts_files_read() - reads - own_reads, focus, shown ? 1 : 0);
    elm_naviframe_item_pop(w.navi);
    frame();
    internal_storage_set(nullptr);
    ecore_file_recursive_rm(dir.c_str());
    return shown;
}

}  // namespace

extern "C" int elm_main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s SAMPLES_DIR [--entries N] [--runs R]\n", argv[0]);
        return 2;
    }
    std::string samples = argv[1];
    long entries = 10000;
    int runs = 15;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--entries")) entries = atol(argv[i + 1]);
        if (!strcmp(argv[i], "--runs")) runs = atoi(argv[i + 1]);
    }
    input_init();
    if (const char *data = getenv("ORVANE_DATA_DIR"))
        elm_theme_overlay_add(nullptr, (std::string(data) + "/themes/default.edj").c_str());
    w.win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    evas_object_resize(w.win, 128, 64);
    Evas_Object *bg = elm_bg_add(w.win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(w.win, bg);
    evas_object_show(bg);
    w.navi = elm_naviframe_add(w.win);
    elm_naviframe_prev_btn_auto_pushed_set(w.navi, EINA_FALSE);
    elm_naviframe_content_preserve_on_pop_set(w.navi, EINA_FALSE);
    evas_object_size_hint_weight_set(w.navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(w.win, w.navi);
    evas_object_show(w.navi);
    w.state.navi = w.navi;
    Evas_Object *bottom = elm_label_add(w.navi);
    elm_object_text_set(bottom, "menu");
    ui_stack_push(w.navi, bottom, PAGE_BOTTOM);
    evas_object_show(w.win);
    // The knob as start-up lays it over everything, and the window focused
    // as a window manager would.
    input_catcher_add(w.win);
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas_object_evas_get(w.win));
    ecore_evas_focus_set(ee, EINA_FALSE);
    ecore_evas_focus_set(ee, EINA_TRUE);
    evas_event_callback_add(evas_object_evas_get(w.win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);
    for (int i = 0; i < 5; i++) frame();

    // One warm-up of each, then the figures.
    pre_print_ms(samples + "/benchy.gcode", true);
    pre_print_ms(samples + "/cable_clip.gcode", false);
    preview_figures(samples, runs);
    bool ok = list_figures(samples, entries);
    orvane_print_data_clear(&w.state.print);
    evas_object_del(w.win);
    return ok ? 0 : 1;
}
ELM_MAIN()
