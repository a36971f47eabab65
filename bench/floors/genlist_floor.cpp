// Floors of the file list.
//   genlist_floor --rows N   a genlist of N rows in a 128 x 64 window: the
//                            time from the start of the fill to the first
//                            frame that shows rows
//   genlist_floor --dir DIR [--suffix EXT]
//                            lists DIR with one stat per entry, then shows a
//                            genlist with one row per entry (with EXT: per
//                            directory and per file whose name ends in EXT,
//                            as a file page shows them); prints both times
//                            and their sum
//   genlist_floor --page DIR the same work as a file page, with bare toolkit
//                            calls: DIR listed with eina_file_direct_ls (the
//                            kinds from the directory entries, no stat),
//                            hidden names skipped, directories and names
//                            whose extension begins "gcode" kept, sorted
//                            (directories first, then strcoll), and pushed
//                            on a naviframe over a bottom page as a box of a
//                            title label, a scroller holding a box of as
//                            many list-style button rows as the page shows
//                            ("Return" first, then the first entries, an
//                            icon and a text each), a rule and a footer;
//                            total_ms from the listing to the first frame
//                            with rows, page_ms the building alone
// Peak memory of the process (getrusage) is printed as well, and base_kib,
// the peak before the list or page was made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <algorithm>

#include <Elementary.h>

namespace orvane {
namespace {

struct page_row {
    std::string path;
    const char *name;
    bool is_dir;
};

struct floor_run {
    std::vector<std::string> labels;
    std::vector<page_row> rows;
    double page_built = 0.0;
    long base_kib = 0;
    double list_started = 0.0;
    double list_done = 0.0;
    double fill_started = 0.0;
    int realized = 0;
};

floor_run run;

// The rows a file page shows between its title and its rule.
constexpr size_t PAGE_ROWS = 4;

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

char *_cb_text_get(void *data, Evas_Object *, const char *)
{
    return strdup(static_cast<const std::string *>(data)->c_str());
}

void _cb_realized(void *, Evas_Object *, void *)
{
    run.realized++;
}

void _cb_render_post(void *, Evas *, void *)
{
    // A frame before the rows are realized shows an empty list (a page's
    // rows are there from the start).
    if (run.realized == 0 && run.page_built == 0.0) return;
    double done = now();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    if (run.rows.empty()) printf("rows=%zu\n", run.labels.size());
    printf("realized=%d\n", run.realized);
    if (run.list_started > 0.0 && run.list_done > 0.0) {
        printf("list_ms=%.3f\n", (run.list_done - run.list_started) * 1e3);
    }
    if (!run.rows.empty()) printf("rows=%zu\n", run.rows.size() + 1);
    if (run.page_built > 0.0) printf("shown=%zu\n", std::min(PAGE_ROWS, run.rows.size() + 1));
    printf("genlist_ms=%.3f\n", (done - run.fill_started) * 1e3);
    if (run.list_started > 0.0) printf("total_ms=%.3f\n", (done - run.list_started) * 1e3);
    if (run.page_built > 0.0) printf("page_ms=%.3f\n", (run.page_built - run.list_started) * 1e3);
    printf("peak_kib=%ld\n", ru.ru_maxrss);
    printf("base_kib=%ld\n", run.base_kib);
    fflush(stdout);
    _exit(0);
}

bool ends_with(const char *name, const char *suffix)
{
    size_t n = strlen(name), k = strlen(suffix);
    return n >= k && strcmp(name + n - k, suffix) == 0;
}

// One readdir pass and one stat per entry: the least a file list can read.
bool list_dir(const char *path, const char *suffix)
{
    run.list_started = now();
    DIR *d = opendir(path);
    if (!d) {
        perror(path);
        return false;
    }
    int fd = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, 0) != 0) continue;
        if (suffix && !S_ISDIR(st.st_mode) && !ends_with(e->d_name, suffix)) continue;
        run.labels.emplace_back(e->d_name);
    }
    closedir(d);
    run.list_done = now();
    return true;
}

bool gcode_name(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot || dot == name || dot[1] == '\0') return false;
    return strncmp(dot + 1, "gcode", strlen(dot + 1)) == 0;
}

// One row of the page: a list-style button with an icon and a text.
void page_row_add(Evas_Object *box, const char *icon_name, const char *text)
{
    Evas_Object *button = elm_button_add(box);
    elm_object_style_set(button, "list");
    evas_object_size_hint_weight_set(button, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(button, EVAS_HINT_FILL, 0);
    Evas_Object *icon = elm_icon_add(button);
    elm_icon_standard_set(icon, icon_name);
    evas_object_show(icon);
    elm_object_part_content_set(button, "icon", icon);
    elm_object_text_set(button, text);
    evas_object_show(button);
    elm_box_pack_end(box, button);
}

Evas_Object *label_add(Evas_Object *box, const char *style, const char *text)
{
    Evas_Object *l = elm_label_add(box);
    if (style) elm_object_style_set(l, style);
    elm_object_text_set(l, text);
    elm_label_ellipsis_set(l, EINA_TRUE);
    evas_object_size_hint_weight_set(l, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(l, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(l);
    elm_box_pack_end(box, l);
    return l;
}

// A 128 x 64 window with its background.
Evas_Object *window_add()
{
    Evas_Object *win = elm_win_add(nullptr, "floor", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    return win;
}

// The file page's work, done with the toolkit alone.
bool page_open(Evas_Object *navi, const char *dir)
{
    run.list_started = run.fill_started = now();
    Eina_Iterator *it = eina_file_direct_ls(dir);
    if (!it) {
        perror(dir);
        return false;
    }
    Eina_File_Direct_Info *info;
    EINA_ITERATOR_FOREACH(it, info)
    {
        const char *name = info->path + info->name_start;
        if (name[0] == '.') continue;
        bool is_dir = info->type == EINA_FILE_DIR;
        if (!is_dir && !gcode_name(name)) continue;
        run.rows.push_back({info->path, nullptr, is_dir});
    }
    eina_iterator_free(it);
    for (page_row &r : run.rows) r.name = strrchr(r.path.c_str(), '/') + 1;
    std::stable_sort(run.rows.begin(), run.rows.end(), [](const page_row &a, const page_row &b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        return strcoll(a.path.c_str(), b.path.c_str()) < 0;
    });

    Evas_Object *box = elm_box_add(navi);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    label_add(box, "title", "Internal storage");
    Evas_Object *list = elm_scroller_add(box);
    elm_scroller_bounce_set(list, EINA_FALSE, EINA_FALSE);
    elm_scroller_policy_set(list, ELM_SCROLLER_POLICY_OFF, ELM_SCROLLER_POLICY_OFF);
    elm_scroller_wheel_disabled_set(list, EINA_TRUE);
    evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(list, EVAS_HINT_FILL, EVAS_HINT_FILL);
    Evas_Object *rows = elm_box_add(list);
    evas_object_size_hint_weight_set(rows, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(rows, EVAS_HINT_FILL, 0);
    elm_object_content_set(list, rows);
    evas_object_show(rows);
    page_row_add(rows, "user-home", "Return");
    for (size_t i = 0; i + 1 < PAGE_ROWS && i < run.rows.size(); i++)
        page_row_add(rows, run.rows[i].is_dir ? "folder" : "file", run.rows[i].name);
    evas_object_show(list);
    elm_box_pack_end(box, list);
    Evas_Object *rule = elm_separator_add(box);
    elm_separator_horizontal_set(rule, EINA_TRUE);
    evas_object_size_hint_weight_set(rule, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(rule, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(rule);
    elm_box_pack_end(box, rule);
    label_add(box, nullptr, "");
    evas_object_show(box);
    Elm_Object_Item *item = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, box, nullptr);
    elm_naviframe_item_title_enabled_set(item, EINA_FALSE, EINA_FALSE);
    run.page_built = now();
    return true;
}

}  // namespace
}  // namespace orvane

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    long rows = -1;
    const char *dir = nullptr;
    const char *suffix = nullptr;
    const char *page = nullptr;
    if (argc == 3 && !strcmp(argv[1], "--rows")) rows = atol(argv[2]);
    else if (argc == 3 && !strcmp(argv[1], "--page")) page = argv[2];
    else if ((argc == 3 || argc == 5) && !strcmp(argv[1], "--dir")) dir = argv[2];
    if (dir && argc == 5) {
        if (strcmp(argv[3], "--suffix")) dir = nullptr;
        else suffix = argv[4];
    }
    if (rows < 1 && !dir && !page) {
        fprintf(stderr, "usage: %s --rows N | --dir DIR [--suffix EXT] | --page DIR\n", argv[0]);
        return 2;
    }
    if (page) {
        // The program's theme, as its start-up lays it over the toolkit's.
        if (const char *data = getenv("ORVANE_DATA_DIR"))
            elm_theme_overlay_add(nullptr, (std::string(data) + "/themes/default.edj").c_str());
        Evas_Object *win = window_add();
        Evas_Object *navi = elm_naviframe_add(win);
        elm_naviframe_prev_btn_auto_pushed_set(navi, EINA_FALSE);
        elm_naviframe_content_preserve_on_pop_set(navi, EINA_FALSE);
        evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(win, navi);
        evas_object_show(navi);
        Evas_Object *bottom = elm_label_add(navi);
        elm_object_text_set(bottom, "menu");
        Elm_Object_Item *it = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, bottom, nullptr);
        elm_naviframe_item_title_enabled_set(it, EINA_FALSE, EINA_FALSE);
        evas_object_show(win);
        for (int i = 0; i < 5; i++) ecore_main_loop_iterate();
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        run.base_kib = ru.ru_maxrss;
        if (!page_open(navi, page)) return 1;
        evas_event_callback_add(evas_object_evas_get(win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);
        elm_run();
        fprintf(stderr, "genlist_floor: the loop ended before the rows were shown\n");
        return 1;
    }

    Evas_Object *win = window_add();

    Evas_Object *list = elm_genlist_add(win);
    elm_genlist_homogeneous_set(list, EINA_TRUE);
    evas_object_size_hint_weight_set(list, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, list);
    evas_object_smart_callback_add(list, "realized", _cb_realized, nullptr);
    evas_object_show(list);
    evas_object_show(win);

    // Let the empty window settle first, so that the figure is the list alone.
    ecore_main_loop_iterate();

    if (dir) {
        if (!list_dir(dir, suffix)) return 1;
    } else {
        run.labels.reserve(rows);
        for (long i = 0; i < rows; i++) run.labels.push_back("row " + std::to_string(i) + ".gcode");
    }

    Elm_Genlist_Item_Class *itc = elm_genlist_item_class_new();
    itc->item_style = "default";
    itc->func.text_get = _cb_text_get;
    run.fill_started = now();
    for (const std::string &label : run.labels)
        elm_genlist_item_append(list, itc, &label, nullptr, ELM_GENLIST_ITEM_NONE, nullptr, nullptr);
    elm_genlist_item_class_free(itc);
    evas_event_callback_add(evas_object_evas_get(win), EVAS_CALLBACK_RENDER_POST, _cb_render_post, nullptr);

    elm_run();
    fprintf(stderr, "genlist_floor: the loop ended before the rows were shown\n");
    return 1;
}
ELM_MAIN()
