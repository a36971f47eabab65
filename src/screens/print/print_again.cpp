#include "screens/print/print_again.h"

#include <libintl.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "core/log.h"
#include "core/markup.h"
#include "printer/print_data.h"
#include "storage/disk.h"
#include "storage/internal_storage.h"
#include "storage/mounts.h"
#include "ui/layouts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"

namespace orvane {

// The job of the last clean-bed answer, until the printer is idle.
struct print_again_job {
    std::string path;
    std::string name;
    std::string source;
};

void print_again_free::operator()(print_again_job *job) const
{
    delete job;
}

namespace {

struct again_page {
    screen_context *state;
    Evas_Object *content;
    Evas_Object *title;
    Evas_Object *print;
    Evas_Object *no;
    Evas_Object *buttons;
    std::string path;
    // The knob turned since the page came: only then may "Print" act. A
    // click that comes before (a second click of "Print removed") starts
    // nothing, wherever the toolkit put the focus meanwhile.
    bool turned = false;
    Ecore_Event_Handler *knob[2] = {};
};

Eina_Bool _cb_knob_turned(void *data, int, void *)
{
    static_cast<again_page *>(data)->turned = true;
    return ECORE_CALLBACK_PASS_ON;
}

bool file_there(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool on_top(const again_page *page)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(page->state->navi);
    return top && elm_object_item_content_get(top) == page->content;
}

// The file is gone: the page says so and leaves only "No".
void page_gone(again_page *page)
{
    elm_object_text_set(page->title, gettext("File not found:"));
    // "Print" leaves the row to "No" (it goes with the page).
    elm_object_disabled_set(page->print, EINA_TRUE);
    elm_box_unpack(page->buttons, page->print);
    evas_object_hide(page->print);
    elm_object_focus_set(page->no, EINA_TRUE);
}

void _cb_print(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<again_page *>(data);
    if (!on_top(page)) return;
    if (!page->turned) {
        INF("Print again: the knob has not been turned, \"No\" keeps the focus");
        elm_object_focus_set(page->no, EINA_TRUE);
        return;
    }
    printf("Button print again pressed\n");
    if (!file_there(page->path)) {
        WRN("Print again: the file is gone");
        page_gone(page);
        return;
    }
    screen_context *state = page->state;
    std::string path = page->path;   // the page goes with the pop
    ui_stack_pop(state->navi);
    if (state->print_road_actions.start)
        state->print_road_actions.start(state, path.c_str());
    else
        ERR("Print again: no print road to start it on");
}

void _cb_no(void *data, Evas_Object *, void *)
{
    auto *page = static_cast<again_page *>(data);
    if (on_top(page)) ui_stack_pop(page->state->navi);
}

// The naviframe gives the focus to the new page when its slide-in ends:
// "No" takes it back then, so that a second click of "Print removed"
// cannot start a print.
void _cb_shown(void *data, Evas_Object *navi, void *)
{
    auto *page = static_cast<again_page *>(data);
    if (!on_top(page)) return;
    evas_object_smart_callback_del_full(navi, "transition,finished", _cb_shown, page);
    elm_object_focus_set(page->no, EINA_TRUE);
    INF("Print again shown");
}

void _cb_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<again_page *>(data);
    evas_object_smart_callback_del_full(page->state->navi, "transition,finished", _cb_shown, page);
    for (Ecore_Event_Handler *h : page->knob)
        if (h) ecore_event_handler_del(h);
    delete page;
}

Evas_Object *button_add(Evas_Object *parent, const char *text, Evas_Smart_Cb cb, void *data)
{
    Evas_Object *b = elm_button_add(parent);
    elm_object_text_set(b, text);
    evas_object_size_hint_weight_set(b, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(b, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_smart_callback_add(b, "clicked", cb, data);
    evas_object_show(b);
    return b;
}

Evas_Object *label_add(Evas_Object *box, const std::string &markup)
{
    Evas_Object *l = elm_label_add(box);
    elm_label_ellipsis_set(l, EINA_TRUE);
    evas_object_size_hint_weight_set(l, EVAS_HINT_EXPAND, 0);
    evas_object_size_hint_align_set(l, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(l, markup.c_str());
    evas_object_show(l);
    elm_box_pack_end(box, l);
    return l;
}

again_page *page_build(screen_context *state, const char *path, const char *name, const std::string &source);

// True when path lies inside the folder dir.
bool inside(const char *path, const char *dir)
{
    size_t n = dir ? strlen(dir) : 0;
    return n > 0 && path && strncmp(path, dir, n) == 0 && (path[n] == '/' || dir[n - 1] == '/');
}

}  // namespace

std::string print_again_source(const screen_context *state, const char *path)
{
    if (inside(path, internal_storage_get())) return gettext("Internal storage");
    // A medium is named as its file page names it.
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(state ? state->mounts : nullptr, node, data) {
        auto *mount = static_cast<mount_data *>(data);
        if (!mount || !mount->disk || !inside(path, disk().mount_point_get(mount->disk))) continue;
        if (disk().type_get(mount->disk) == EEZE_DISK_TYPE_FLASH) return gettext("SD card");
        break;
    }
    return gettext("USB storage");
}

void print_again_remember(screen_context *state, const print_data *job)
{
    if (!state) return;
    if (!job || !job->path || !job->jobname) {
        print_again_forget(state);
        return;
    }
    // Where it lies is told now, while its medium is still tracked.
    state->again.reset(new print_again_job{job->path, job->jobname, print_again_source(state, job->path)});
}

void print_again_forget(screen_context *state)
{
    if (state) state->again.reset();
}

void print_again_printer_idle(screen_context *state)
{
    if (!state || !state->again || !state->navi) return;
    std::unique_ptr<print_again_job, print_again_free> job = std::move(state->again);
    again_page *page = page_build(state, job->path.c_str(), job->name.c_str(), job->source);
    if (!page) return;
    Evas_Object *no = page->no;
    if (!ui_stack_push(state->navi, page->content, PAGE_NORMAL)) {
        evas_object_del(page->content);
        return;
    }
    // The push hands the focus to the page's first button while it slides
    // in; "No" takes it back at once, and again when the slide-in ends.
    elm_object_focus_set(no, EINA_TRUE);
    INF("Print again offered");
}

Evas_Object *print_again_page(screen_context *state, const char *path, const char *name)
{
    if (!state || !state->navi || !path) return nullptr;
    again_page *page = page_build(state, path, name, print_again_source(state, path));
    return page ? page->content : nullptr;
}

namespace {

again_page *page_build(screen_context *state, const char *path, const char *name, const std::string &source)
{
    Evas_Object *navi = state->navi;
    auto *page = new again_page{state, nullptr, nullptr, nullptr, nullptr, nullptr, path};

    Evas_Object *top = elm_box_add(navi);
    evas_object_size_hint_weight_set(top, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(top, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(top);
    page->title = label_add(top, gettext("Print again?"));
    // Outside text: the job's name and where its file lies.
    label_add(top, markup_escape_name(utf8_truncate(name ? name : "", 64)));
    label_add(top, markup_escape(source));

    Evas_Object *buttons = elm_box_add(navi);
    elm_box_horizontal_set(buttons, EINA_TRUE);
    elm_box_homogeneous_set(buttons, EINA_TRUE);
    evas_object_size_hint_weight_set(buttons, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(buttons, EVAS_HINT_FILL, EVAS_HINT_FILL);
    evas_object_show(buttons);
    page->buttons = buttons;
    page->print = button_add(buttons, gettext("Print"), _cb_print, page);
    page->no = button_add(buttons, gettext("No"), _cb_no, page);
    // "No" first: whatever button the toolkit gives the focus to by itself
    // is the one that starts nothing; one knob step on is "Print".
    elm_box_pack_end(buttons, page->no);
    elm_box_pack_end(buttons, page->print);

    Evas_Object *content = orvane_split_screen(navi, top, buttons);
    if (!content) {
        evas_object_del(buttons);
        evas_object_del(top);
        delete page;
        return nullptr;
    }
    page->content = content;
    evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _cb_page_del, page);
    evas_object_smart_callback_add(navi, "transition,finished", _cb_shown, page);
    page->knob[0] = ecore_event_handler_add(INPUT_MOUSE_WHEEL_UP, _cb_knob_turned, page);
    page->knob[1] = ecore_event_handler_add(INPUT_MOUSE_WHEEL_DOWN, _cb_knob_turned, page);
    if (file_there(page->path))
        elm_object_focus_set(page->no, EINA_TRUE);
    else
        page_gone(page);
    return page;
}

}  // namespace

}  // namespace orvane
