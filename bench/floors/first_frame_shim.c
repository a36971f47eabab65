/* Ends a program on the first frame its window renders, without touching the
 * program: loaded with LD_PRELOAD, it takes the place of elm_run(). By the
 * time a program enters its main loop it has built and shown its window, so
 * the shim hooks the post-render event of every canvas that exists then and
 * leaves the process at the first frame. The wall time from exec to exit is
 * then the program's time to its first frame.
 *
 * FIRST_FRAME_SHIM_WAIT=transition waits instead for the first frame in
 * which the top page of every naviframe on the canvas lies inside its
 * naviframe: the frame where the page transition has brought it in place
 * (for a window without a naviframe, its first frame). The floors run under
 * the shim the same way, so that both are timed to the same event.
 *
 * At that frame the shim prints "first_frame" on standard error, after a
 * line "first_frame_shim: widgets=N visible=M" (the Elementary widgets on
 * the canvas, and those of them shown), and with
 * FIRST_FRAME_SHIM_DUMP=1 also the type, geometry and text of every visible
 * widget with a text, so that a run can show what the frame held. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <Ecore_Evas.h>
#include <Elementary.h>

#define MAX_NAVIFRAMES 8
static Evas_Object *naviframes[MAX_NAVIFRAMES];
static int naviframe_count;

static int env_is(const char *name, const char *value)
{
    const char *v = getenv(name);
    return v && !strcmp(v, value);
}

/* Objects of the canvas's basic types have no members. */
static int is_smart(const Evas_Object *obj)
{
    static const char *const basic[] = {"rectangle", "image", "text", "textblock", "textgrid",
                                        "line", "polygon", "vectors", "snapshot", NULL};
    const char *type = evas_object_type_get(obj);
    if (!type) return 0;
    for (int i = 0; basic[i]; i++)
        if (!strcmp(type, basic[i])) return 0;
    return 1;
}

typedef void (*visit_cb)(Evas_Object *obj, int depth);

static void walk(Evas_Object *obj, int depth, visit_cb visit, int visible_only)
{
    if (visible_only && !evas_object_visible_get(obj)) return;
    visit(obj, depth);
    if (!is_smart(obj)) return;
    Eina_List *members = evas_object_smart_members_get(obj);
    Evas_Object *child;
    EINA_LIST_FREE(members, child) walk(child, depth + 1, visit, visible_only);
}

/* The canvas's top-level objects, bottom to top, then their members. Before
 * the first frame a window's members are not shown yet: visible_only is for
 * a frame that was rendered. */
static void walk_canvas(Evas *e, visit_cb visit, int visible_only)
{
    for (Evas_Object *o = evas_object_bottom_get(e); o; o = evas_object_above_get(o))
        walk(o, 0, visit, visible_only);
}

static void print_widget(Evas_Object *obj, int depth)
{
    if (!elm_object_widget_check(obj)) return;
    const char *text = elm_object_text_get(obj);
    if (!text || !*text) return;
    Evas_Coord x, y, w, h;
    evas_object_geometry_get(obj, &x, &y, &w, &h);
    fprintf(stderr, "first_frame_shim: %*s%s %dx%d%+d%+d \"%s\"\n", depth, "",
            elm_object_widget_type_get(obj), w, h, x, y, text);
}

static int widgets_counted;
static void count_widget(Evas_Object *obj, int depth)
{
    (void)depth;
    if (elm_object_widget_check(obj)) widgets_counted++;
}

static void find_naviframe(Evas_Object *obj, int depth)
{
    (void)depth;
    const char *type = elm_object_widget_check(obj) ? elm_object_widget_type_get(obj) : NULL;
    if (!type || strcmp(type, "Elm_Naviframe") || naviframe_count == MAX_NAVIFRAMES) return;
    naviframes[naviframe_count++] = obj;
}

/* Whether the top page of every naviframe found lies inside it. */
static int pages_in_place(void)
{
    for (int i = 0; i < naviframe_count; i++) {
        Elm_Object_Item *top = elm_naviframe_top_item_get(naviframes[i]);
        Evas_Object *page = top ? elm_object_item_content_get(top) : NULL;
        if (!page) continue;
        Evas_Coord nx, ny, nw, nh, px, py, pw, ph;
        evas_object_geometry_get(naviframes[i], &nx, &ny, &nw, &nh);
        evas_object_geometry_get(page, &px, &py, &pw, &ph);
        if (px < nx || py < ny || px + pw > nx + nw || py + ph > ny + nh) return 0;
    }
    return 1;
}

static void render_post_cb(void *data, Evas *e, void *info)
{
    (void)data;
    (void)info;
    if (naviframe_count && !pages_in_place()) return;
    fflush(stdout);
    if (env_is("FIRST_FRAME_SHIM_DUMP", "1")) walk_canvas(e, print_widget, 1);
    widgets_counted = 0;
    walk_canvas(e, count_widget, 0);
    int all = widgets_counted;
    widgets_counted = 0;
    walk_canvas(e, count_widget, 1);
    fprintf(stderr, "first_frame_shim: widgets=%d visible=%d\n", all, widgets_counted);
    fprintf(stderr, "first_frame\n");
    _exit(0);
}

void elm_run(void)
{
    void (*real_run)(void) = (void (*)(void))dlsym(RTLD_NEXT, "elm_run");
    int wait_transition = env_is("FIRST_FRAME_SHIM_WAIT", "transition");
    Eina_List *list = ecore_evas_ecore_evas_list_get();
    Eina_List *l;
    Ecore_Evas *ee;
    int hooked = 0;
    EINA_LIST_FOREACH(list, l, ee) {
        Evas *e = ecore_evas_get(ee);
        if (!e) continue;
        if (wait_transition) walk_canvas(e, find_naviframe, 0);
        evas_event_callback_add(e, EVAS_CALLBACK_RENDER_POST, render_post_cb, NULL);
        hooked++;
    }
    eina_list_free(list);
    if (!hooked) {
        fprintf(stderr, "first_frame_shim: no canvas exists when the main loop starts\n");
        _exit(3);
    }
    /* A window without a naviframe (the floors) has every page in place in
     * its first frame. */
    if (real_run) real_run();
    /* The loop ended without rendering anything. */
    fprintf(stderr, "first_frame_shim: the main loop ended before the first frame\n");
    _exit(4);
}
