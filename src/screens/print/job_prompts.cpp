#include "screens/print/job_prompts.h"

#include <libintl.h>

#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "printer/print_data.h"
#include "printer/requests.h"
#include "screens/print/print_again.h"
#include "screens/print/print_screens.h"
#include "ui/layouts.h"
#include "ui/ui_stack.h"

// Marks a text for the catalogue; the page builder translates it.
#define N_(text) text

namespace orvane {

namespace {

// The button below root whose caption is text, or null.
Evas_Object *_button_find(Evas_Object *root, const char *text)
{
    if (!root) return nullptr;
    const char *type = elm_object_widget_type_get(root);
    if (type && strcmp(type, "Elm_Button") == 0) {
        const char *caption = elm_object_text_get(root);
        if (caption && strcmp(caption, text) == 0) return root;
    }
    Evas_Object *found = nullptr;
    Eina_List *members = evas_object_smart_members_get(root);
    void *m;
    EINA_LIST_FREE(members, m) {
        if (!found) found = _button_find(static_cast<Evas_Object *>(m), text);
    }
    return found;
}

// True while the page holding button is the top page. A second click that
// arrives while the page is already going away (a double click) is dropped,
// so it cannot send twice or pop the page below as well.
bool _on_top_page(Evas_Object *navi, Evas_Object *button)
{
    if (!navi || !button) return true;
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    Evas_Object *content = top ? elm_object_item_content_get(top) : nullptr;
    for (Evas_Object *o = button; o; o = evas_object_smart_parent_get(o))
        if (o == content) return true;
    return false;
}

// The steps (seconds) an ignore prompt counts down.
constexpr uint8_t IGNORE_SECONDS = 10;

}  // namespace

// The live ignore prompt: its widgets and timer end with its box.
struct ignore_prompt {
    screen_context *state;   // null once the context went
    Evas_Object *label;
    Evas_Object *bar;
    Ecore_Timer *timer;
    uint8_t seconds_left;    // of its countdown
};

void ignore_prompt_release::operator()(ignore_prompt *prompt) const
{
    if (!prompt) return;
    if (prompt->timer) ecore_timer_del(prompt->timer);
    prompt->timer = nullptr;
    prompt->state = nullptr;
}

namespace {

void _ignore_prompt_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *prompt = static_cast<ignore_prompt *>(data);
    if (prompt->timer) ecore_timer_del(prompt->timer);
    if (prompt->state && prompt->state->ignore.get() == prompt) prompt->state->ignore.release();
    delete prompt;
}

// The naviframe hands the focus to the new page when its slide-in ends; the
// "No" button takes it back then. The callback goes with the button.
void _focus_after_push_cb(void *data, Evas_Object *navi, void *);

void _focus_target_del_cb(void *data, Evas *, Evas_Object *target, void *)
{
    evas_object_smart_callback_del_full(static_cast<Evas_Object *>(data), "transition,finished",
                                        _focus_after_push_cb, target);
}

void _focus_after_push_cb(void *data, Evas_Object *navi, void *)
{
    auto *target = static_cast<Evas_Object *>(data);
    evas_object_smart_callback_del_full(navi, "transition,finished", _focus_after_push_cb, target);
    evas_object_event_callback_del_full(target, EVAS_CALLBACK_DEL, _focus_target_del_cb, navi);
    elm_object_focus_set(target, EINA_TRUE);
}

void _focus_on_page_shown(Evas_Object *navi, Evas_Object *target)
{
    elm_object_focus_set(target, EINA_TRUE);
    evas_object_smart_callback_add(navi, "transition,finished", _focus_after_push_cb, target);
    evas_object_event_callback_add(target, EVAS_CALLBACK_DEL, _focus_target_del_cb, navi);
}

}  // namespace

// The prompts' own buttons; the start-up wiring gives them their data.
button_def but_print_ignore{nullptr, N_("IGNORE THIS JOB"),
                            button_cb{_print_ignore_cb, {nullptr}, "print ignore button pressed"}, nullptr};
button_def but_print_abort{nullptr, N_("Yes"), button_cb{_print_abort_cb, {nullptr}, "print abort button pressed"},
                           nullptr};

void _print_abort_confirm_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    Evas_Object *page = orvane_menu_confirm(state->navi, N_("<br>Abort the print?"), N_("No"),
                                            &but_print_abort);
    // A print page: it goes with the print's pages when the print ends.
    if (!ui_stack_push(state->navi, page, PAGE_PRINTING)) return;
    // Start on "No": a stray double click must not abort a long print.
    if (Evas_Object *no = _button_find(page, gettext("No"))) _focus_on_page_shown(state->navi, no);
}

void _print_abort_cb(void *data, Evas_Object *obj, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !_on_top_page(state->navi, obj)) return;
    // A confirmation whose print ended meanwhile aborts nothing.
    bool print_gone = ui_stack_page_state_get(elm_naviframe_top_item_get(state->navi)) != PAGE_PRINTING;
    // Back to the page the abort was asked from; what becomes of the abort
    // is shown over it.
    ui_stack_pop(state->navi);
    if (print_gone) {
        INF("Abort confirmed for a print that is over: nothing sent");
        return;
    }
    if (state->print_road_actions.abort)
        state->print_road_actions.abort(state);
    else
        ERR("Abort confirmed with no print road: nothing sent");
}

Evas_Object *orvane_print_ignore(screen_context *state)
{
    if (!state) return nullptr;
    // One countdown at a time, and none while a print page refreshes: the
    // prompt would count under a page the user follows.
    if (print_progress_view_get(state).refreshing || (state->ignore && state->ignore->timer)) {
        ERR("Print page refresh running, not showing the ignore prompt");
        return nullptr;
    }
    auto *prompt = new ignore_prompt{state, nullptr, nullptr, nullptr, IGNORE_SECONDS};
    prompt->timer = ecore_timer_add(state->periods.ignore_step, _timer_print_unblock_cb, prompt);
    if (!prompt->timer) {
        CRI("Unable to create progress update timer");
        delete prompt;
        return nullptr;
    }

    Evas_Object *box = elm_box_add(state->navi);
    evas_object_size_hint_weight_set(box, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(box, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_homogeneous_set(box, EINA_FALSE);
    evas_object_show(box);
    evas_object_event_callback_add(box, EVAS_CALLBACK_DEL, _ignore_prompt_del, prompt);

    prompt->label = elm_label_add(box);
    elm_label_slide_mode_set(prompt->label, ELM_LABEL_SLIDE_MODE_NONE);
    evas_object_size_hint_align_set(prompt->label, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(prompt->label,
                        gettext("Receiving print file<br>10 seconds to<br>ignore this job."));
    elm_box_pack_end(box, prompt->label);
    evas_object_show(prompt->label);

    prompt->bar = elm_progressbar_add(box);
    elm_progressbar_horizontal_set(prompt->bar, EINA_TRUE);
    elm_progressbar_pulse_set(prompt->bar, EINA_FALSE);
    elm_progressbar_pulse(prompt->bar, EINA_FALSE);
    elm_progressbar_value_set(prompt->bar, 0.1);
    elm_progressbar_unit_format_set(prompt->bar, "%1.0f");
    evas_object_size_hint_align_set(prompt->bar, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_box_pack_end(box, prompt->bar);
    evas_object_show(prompt->bar);

    state->ignore.release();
    state->ignore.reset(prompt);

    Evas_Object *button = elm_button_add(state->navi);
    evas_object_size_hint_weight_set(button, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    evas_object_size_hint_align_set(button, EVAS_HINT_FILL, EVAS_HINT_FILL);
    elm_object_text_set(button, gettext("IGNORE THIS JOB"));
    if (but_print_ignore.cb.func)
        evas_object_smart_callback_add(button, "clicked", but_print_ignore.cb.func,
                                       but_print_ignore.cb.data);
    evas_object_show(button);

    Evas_Object *content = orvane_split_screen(state->navi, box, button);
    if (!content) {
        evas_object_del(button);
        evas_object_del(box);   // stops the countdown
    }
    return content;
}

Eina_Bool _timer_print_unblock_cb(void *data)
{
    auto *prompt = static_cast<ignore_prompt *>(data);
    prompt->seconds_left--;
    elm_progressbar_value_set(prompt->bar, prompt->seconds_left / 100.0);
    if (prompt->seconds_left != 0) return ECORE_CALLBACK_RENEW;

    prompt->state->print.block_active = false;
    prompt->state->print.block = false;
    prompt->timer = nullptr;
    return ECORE_CALLBACK_CANCEL;
}

void print_ignore_step_set(screen_context *state, double seconds)
{
    if (state) state->periods.ignore_step = seconds > 0 ? seconds : PRINT_IGNORE_STEP;
}

print_ignore_view print_ignore_view_get(const screen_context *state)
{
    const ignore_prompt *prompt = state ? state->ignore.get() : nullptr;
    if (!prompt) return {};
    return {prompt->label, prompt->bar, prompt->timer != nullptr};
}

void _print_ignore_cb(void *data, Evas_Object *, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state) return;
    state->print.block = false;
    state->print.block_active = false;
}

Evas_Object *orvane_clean_print_bed(screen_context *state)
{
    if (!state) return nullptr;
    Evas_Object *box = elm_box_add(state->navi);
    evas_object_show(box);
    Evas_Object *label = elm_label_add(box);
    elm_object_text_set(label, gettext("Print finished!<br>Remove the print<br>for next<br>print job."));
    elm_box_pack_end(box, label);
    evas_object_show(label);

    Evas_Object *button = elm_button_add(state->navi);
    elm_object_text_set(button, gettext("Print removed"));
    evas_object_smart_callback_add(button, "clicked", _cleaned_bed_cb, state);
    evas_object_show(button);

    Evas_Object *content = orvane_split_screen(state->navi, box, button);
    if (!content) {
        evas_object_del(button);
        evas_object_del(box);
    }
    return content;
}

void _cleaned_bed_cb(void *data, Evas_Object *obj, void *)
{
    auto *state = static_cast<screen_context *>(data);
    if (!state || !_on_top_page(state->navi, obj)) return;
    procedure_print_printer_cleaned();
    // Offered again once the printer is idle.
    print_again_remember(state, &state->print);
    // The pop passes over the print pages marked invalid and deletes them
    // without their pop callback, which would have dropped the finished
    // job; drop it here, so that the next print does not start from this
    // one's name, progress and time.
    orvane_print_data_clear(&state->print);
    ui_stack_pop_cb(state->navi, obj, nullptr);
}

}  // namespace orvane
