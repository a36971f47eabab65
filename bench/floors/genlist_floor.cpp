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
// Peak memory of the process (getrusage) is printed as well.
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

#include <Elementary.h>

namespace orvane {
namespace {

struct floor_run {
    std::vector<std::string> labels;
    double list_started = 0.0;
    double list_done = 0.0;
    double fill_started = 0.0;
    int realized = 0;
};

floor_run run;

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
    // A frame before the rows are realized shows an empty list.
    if (run.realized == 0) return;
    double done = now();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    printf("rows=%zu\n", run.labels.size());
    printf("realized=%d\n", run.realized);
    if (run.list_started > 0.0) {
        printf("list_ms=%.3f\n", (run.list_done - run.list_started) * 1e3);
    }
    printf("genlist_ms=%.3f\n", (done - run.fill_started) * 1e3);
    if (run.list_started > 0.0) printf("total_ms=%.3f\n", (done - run.list_started) * 1e3);
    printf("peak_kib=%ld\n", ru.ru_maxrss);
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

}  // namespace
}  // namespace orvane

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    long rows = -1;
    const char *dir = nullptr;
    const char *suffix = nullptr;
    if (argc == 3 && !strcmp(argv[1], "--rows")) rows = atol(argv[2]);
    else if ((argc == 3 || argc == 5) && !strcmp(argv[1], "--dir")) dir = argv[2];
    if (dir && argc == 5) {
        if (strcmp(argv[3], "--suffix")) dir = nullptr;
        else suffix = argv[4];
    }
    if (rows < 1 && !dir) {
        fprintf(stderr, "usage: %s --rows N | --dir DIR [--suffix EXT]\n", argv[0]);
        return 2;
    }

    Evas_Object *win = elm_win_add(nullptr, "floor", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);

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
