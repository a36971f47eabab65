// Start-up floors: the least an Elementary program of this size costs.
//   floor_window button     a 128 x 64 window with one button
//   floor_window naviframe  the same window with a naviframe page of three
//                           buttons in a box
//   floor_window widgets N  the same window with a naviframe page holding
//                           as many widgets as make N in the window (the
//                           window, its background, the naviframe and the
//                           page's box, then buttons and labels in turn),
//                           the floor of a program window of N widgets
// Either exits on the first frame the canvas renders, so that the wall time
// from exec to exit is the time to the first frame. With --idle SECONDS the
// window stays up that long instead (the idle floor) and then exits.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <Elementary.h>

namespace orvane {
namespace {

void _cb_render_post(void *, Evas *, void *)
{
    // Exit at once: the figure is the time to the first frame, and tearing
    // the toolkit down is not part of it.
    fprintf(stderr, "first_frame\n");
    _exit(0);
}

Eina_Bool _timer_idle_done_cb(void *)
{
    elm_exit();
    return ECORE_CALLBACK_CANCEL;
}

Evas_Object *button_add(Evas_Object *parent, const char *text)
{
    Evas_Object *b = elm_button_add(parent);
    elm_object_text_set(b, text);
    evas_object_size_hint_weight_set(b, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(b, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(b);
    return b;
}

void naviframe_page_add(Evas_Object *win)
{
    Evas_Object *navi = elm_naviframe_add(win);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);

    Evas_Object *box = elm_box_add(navi);
    elm_box_horizontal_set(box, EINA_TRUE);
    static const char *const captions[] = {"LEFT", "MIDDLE", "RIGHT"};
    for (const char *c : captions) elm_box_pack_end(box, button_add(box, c));
    evas_object_show(box);
    Elm_Object_Item *it = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, box, nullptr);
    elm_naviframe_item_title_enabled_set(it, EINA_FALSE, EINA_FALSE);
}

// A naviframe page of a box of n - 4 buttons and labels, alternating, so
// that the window holds n widgets.
void widgets_page_add(Evas_Object *win, int n)
{
    Evas_Object *navi = elm_naviframe_add(win);
    evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, navi);
    evas_object_show(navi);
    Evas_Object *box = elm_box_add(navi);
    for (int i = 0; i < n - 4; i++) {
        char text[16];
        snprintf(text, sizeof text, "ROW %d", i);
        if (i % 2 == 0) {
            elm_box_pack_end(box, button_add(box, text));
        } else {
            Evas_Object *l = elm_label_add(box);
            elm_object_text_set(l, text);
            evas_object_show(l);
            elm_box_pack_end(box, l);
        }
    }
    evas_object_show(box);
    Elm_Object_Item *it = elm_naviframe_item_push(navi, nullptr, nullptr, nullptr, box, nullptr);
    elm_naviframe_item_title_enabled_set(it, EINA_FALSE, EINA_FALSE);
}

}  // namespace
}  // namespace orvane

extern "C" int elm_main(int argc, char **argv)
{
    using namespace orvane;
    bool naviframe = false;
    int widgets = 0;
    double idle = 0.0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "naviframe")) naviframe = true;
        else if (!strcmp(argv[i], "button")) naviframe = false;
        else if (!strcmp(argv[i], "widgets") && i + 1 < argc && atoi(argv[i + 1]) >= 4) widgets = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--idle") && i + 1 < argc) idle = atof(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [button|naviframe|widgets N] [--idle SECONDS]\n", argv[0]);
            return 2;
        }
    }

    elm_policy_set(ELM_POLICY_QUIT, ELM_POLICY_QUIT_LAST_WINDOW_CLOSED);
    Evas_Object *win = elm_win_add(nullptr, "floor", ELM_WIN_BASIC);
    evas_object_resize(win, 128, 64);
    elm_win_autodel_set(win, EINA_TRUE);

    Evas_Object *bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);

    if (widgets) {
        widgets_page_add(win, widgets);
    } else if (naviframe) {
        naviframe_page_add(win);
    } else {
        Evas_Object *b = button_add(win, "OK");
        elm_win_resize_object_add(win, b);
    }

    if (idle > 0.0)
        ecore_timer_add(idle, _timer_idle_done_cb, nullptr);
    else
        evas_event_callback_add(evas_object_evas_get(win), EVAS_CALLBACK_RENDER_POST,
                                _cb_render_post, nullptr);

    evas_object_show(win);
    elm_run();
    return 0;
}
ELM_MAIN()
