/* Ends a program on the first frame its window renders, without touching the
 * program: loaded with LD_PRELOAD, it takes the place of elm_run(). By the
 * time a program enters its main loop it has built and shown its window, so
 * the shim hooks the post-render event of every canvas that exists then and
 * leaves the process at the first one. The wall time from exec to exit is
 * then the program's time to its first frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <Ecore_Evas.h>
#include <Elementary.h>

static void render_post_cb(void *data, Evas *e, void *info)
{
    (void)data;
    (void)e;
    (void)info;
    fflush(stdout);
    fflush(stderr);
    _exit(0);
}

void elm_run(void)
{
    void (*real_run)(void) = (void (*)(void))dlsym(RTLD_NEXT, "elm_run");
    Eina_List *list = ecore_evas_ecore_evas_list_get();
    Eina_List *l;
    Ecore_Evas *ee;
    int hooked = 0;
    EINA_LIST_FOREACH(list, l, ee) {
        Evas *e = ecore_evas_get(ee);
        if (!e) continue;
        evas_event_callback_add(e, EVAS_CALLBACK_RENDER_POST, render_post_cb, NULL);
        hooked++;
    }
    eina_list_free(list);
    if (!hooked) {
        fprintf(stderr, "first_frame_shim: no canvas exists when the main loop starts\n");
        _exit(3);
    }
    if (real_run) real_run();
    /* The loop ended without rendering anything. */
    fprintf(stderr, "first_frame_shim: the main loop ended before the first frame\n");
    _exit(4);
}
