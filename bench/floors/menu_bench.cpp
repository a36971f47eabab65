// Time to build and show each of the program's menus: the call of its page
// builder, the push onto the naviframe, and the layout and render of the
// canvas that follow, done at once (evas_smart_objects_calculate and
// evas_render_updates) so that the figure is the work, not the wait for the
// next animator tick. The figure is the process's CPU time for that work,
// which other load on the machine leaves alone better than wall time does.
// The floor is a naviframe page of three bare buttons,
// pushed the same way in the same process. Each page is built REPS times
// after one dropped warm-up; the times are printed as
// page_<name>_cpu_ms=T1 T2 ...
//   menu_bench [REPS]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <Elementary.h>

#include "screens/buttons.h"
#include "bench_app.h"
#include "screens/menu_list.h"
#include "screens/menus/menu_tables.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"

namespace orvane::bench {
namespace {

struct page_kind {
    const char *name;
    std::function<Evas_Object *(Evas_Object *navi)> build;
};

bench_app app;

double cpu_now()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

Evas_Object *three_buttons(Evas_Object *navi)
{
    Evas_Object *box = elm_box_add(navi);
    elm_box_horizontal_set(box, EINA_TRUE);
    for (const char *c : {"LEFT", "MIDDLE", "RIGHT"}) {
        Evas_Object *b = elm_button_add(box);
        elm_object_text_set(b, c);
        evas_object_size_hint_weight_set(b, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        evas_object_size_hint_align_set(b, EVAS_HINT_FILL, EVAS_HINT_FILL);
        evas_object_show(b);
        elm_box_pack_end(box, b);
    }
    evas_object_show(box);
    return box;
}

std::function<Evas_Object *(Evas_Object *)> triple(button_def *l, button_def *r, button_def *b)
{
    return [=](Evas_Object *navi) { return orvane_tripple_button_menu(navi, l, r, b); };
}

std::function<Evas_Object *(Evas_Object *)> list(menu_def *menu)
{
    return [=](Evas_Object *navi) { return menu_widget_list(&app.state, navi, menu); };
}

// One build, push, layout and render; a negative result when the builder
// gave no page or the frame drew nothing.
double show_once(const page_kind &kind)
{
    Evas_Object *navi = app.state.navi;
    Evas *e = evas_object_evas_get(app.win);
    double started = cpu_now();
    Evas_Object *page = kind.build(navi);
    if (!page) return -1.0;
    ui_stack_push(navi, page, PAGE_NORMAL);
    evas_smart_objects_calculate(e);
    Eina_List *updates = evas_render_updates(e);
    double ms = (cpu_now() - started) * 1e3;
    bool drawn = updates != nullptr;
    evas_render_updates_free(updates);
    if (!drawn) return -1.0;
    // The naviframe refuses a pop while its push transition runs.
    run_for(0.6);
    ui_stack_pop(navi);
    run_for(0.6);
    return ms;
}

}  // namespace
}  // namespace orvane::bench

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    using namespace orvane::bench;
    int reps = argc > 1 ? atoi(argv[1]) : 5;
    if (reps < 1) return 2;
    if (!bench_app_start(&app)) return 1;

    const page_kind kinds[] = {
        {"floor_three_buttons", three_buttons},
        {"main_menu", triple(&but_main_print, &but_main_mathot, &but_main_system)},
        {"system", triple(&but_system_settings, &but_system_maintenance, &but_return)},
        {"material_hotend", triple(&but_mathot_material, &but_mathot_hotend, &but_return)},
        {"hotend", triple(&but_hotend_change, &but_hotend_settings, &but_return)},
        {"material", triple(&but_material_change, &but_material_settings, &but_return)},
        {"list_system_settings", list(&menu_system_settings)},
        {"list_maintenance", list(&menu_system_maintenance)},
        {"list_network", list(&menu_settings_network)},
        {"list_motion", list(&menu_motion)},
        {"list_retraction", list(&menu_retraction)},
        {"list_led", list(&menu_settings_led)},
        {"list_print_tune", list(&menu_print_tune)},
        {"list_language", list(&menu_settings_language)},
        {"list_material_1", list(&menu_material_1)},
    };
    for (const page_kind &kind : kinds) {
        std::vector<double> times;
        bool failed = false;
        for (int i = 0; i <= reps && !failed; i++) {
            double ms = show_once(kind);
            if (ms < 0.0) failed = true;
            else if (i > 0) times.push_back(ms);
        }
        if (failed) {
            fprintf(stderr, "menu_bench: %s gave no page or drew nothing\n", kind.name);
            continue;
        }
        printf("page_%s_cpu_ms=", kind.name);
        for (double t : times) printf(" %.3f", t);
        printf("\n");
    }
    fflush(stdout);
    _exit(0);
}
ELM_MAIN()
