#include "screens/print/print_flow.h"

#include <libintl.h>

#include "core/log.h"
#include "core/record_watch.h"
#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "printer/requests.h"
#include "screens/error_page.h"
#include "screens/material_wizards.h"
#include "screens/message_page.h"
#include "screens/print/job_prompts.h"
#include "screens/print/print_again.h"
#include "screens/print/print_screens.h"
#include "screens/print/procedure_progress.h"
#include "ui/ui_stack.h"

namespace orvane {

namespace {

// One page of the road while it lives: its naviframe item, cleared when the
// page's content goes.
struct road_page {
    print_road *road;
    Elm_Object_Item *item;
};

}  // namespace

// What the flow follows of the prints and of the firmware update, on the
// screen context.
struct print_road {
    // Its pages point back at it: made in place, never copied.
    print_road() = default;
    print_road(const print_road &) = delete;
    print_road &operator=(const print_road &) = delete;

    // The print progress page, the clean-bed prompt, the pre-print page of
    // the print last asked for, the firmware update's progress page and
    // the page saying a start was refused, while they exist.
    road_page progress{this, nullptr};
    road_page clean_bed{this, nullptr};
    road_page preprint{this, nullptr};
    road_page firmware{this, nullptr};
    road_page refused{this, nullptr};
    // The progress page said once that it was reported again (a printer
    // may repeat the step many times a second).
    bool progress_repeat_logged = false;
    // The procedure the refusal page is about.
    const procedure_data *refused_procedure = nullptr;

    // What the flow saw of the print last asked for: whether its printing
    // got to the end (POST_PRINT) and whether the user aborted it. A print
    // the printer ends without a clean-up step reads as aborted unless it
    // got to the end.
    struct run {
        bool post_print_seen;
        bool abort_sent;
        // The job the start was sent for (0: none, or it is over), and
        // whether the printer has reported it running since: its own
        // signals outrank whatever the start's reply says later.
        unsigned job;
        bool printer_running;
    } run{};
    // The last job number handed out; each start gets the next one.
    unsigned jobs_started = 0;

    // The firmware update: its procedure, whether it got to its last step,
    // and whether the printer raised an error since the update started: it
    // is told as done only when it ran its last step to the end with no
    // error meanwhile.
    procedure_data *firmware_procedure = nullptr;
    bool firmware_verified = false;
    bool firmware_error = false;
};

namespace {

void _road_page_forget(road_page *page);

// The page's content goes: the page is no longer the road's. The firmware
// update's page going stops its polling (OK on its outcome, a pop passing
// over it, the window closing).
void _road_page_del(void *data, Evas *, Evas_Object *, void *)
{
    auto *page = static_cast<road_page *>(data);
    page->item = nullptr;
    print_road *road = page->road;
    if (page == &road->firmware && road->firmware_procedure)
        procedure_metadata_poll(road->firmware_procedure, false);
}

Evas_Object *_road_page_content(const road_page *page)
{
    return page->item ? elm_object_item_content_get(page->item) : nullptr;
}

// Follows item as page (a page followed before is let go).
void _road_page_set(road_page *page, Elm_Object_Item *item)
{
    _road_page_forget(page);
    page->item = item;
    if (Evas_Object *content = _road_page_content(page))
        evas_object_event_callback_add(content, EVAS_CALLBACK_DEL, _road_page_del, page);
}

void _road_page_forget(road_page *page)
{
    if (Evas_Object *content = _road_page_content(page))
        evas_object_event_callback_del_full(content, EVAS_CALLBACK_DEL, _road_page_del, page);
    page->item = nullptr;
}

// The context's road, made when first needed.
print_road *_road(screen_context *ctx)
{
    if (!ctx->road) ctx->road.reset(new print_road);
    return ctx->road.get();
}

// True while item is still one of the print's pages (not yet passed over).
bool _print_page_up(const Elm_Object_Item *item)
{
    return item && ui_stack_page_state_get(item) == PAGE_PRINTING;
}

// A print was asked for and the printer has not reported it yet: a finish
// now is that of an earlier print (cleared a moment ago).
bool _earlier_print_finished(const print_road *road)
{
    return road->run.job && !road->run.printer_running;
}

// The print did not start: its pages go, and a message says so; OK leads
// back past them to the file page the print was chosen from.
void _print_not_started(screen_context *ctx, const char *reason)
{
    ui_stack_page_invalidate(ctx->navi, PAGE_PRINTING);
    orvane_print_data_clear(&ctx->print);
    message_page_push(ctx->navi, gettext("Could not start the print"), reason, MESSAGE_OK_BACK);
}

// Whether item is still on the stack (a popped page lives on through its
// slide-out).
bool _on_stack(Evas_Object *navi, const Elm_Object_Item *item)
{
    Eina_List *items = elm_naviframe_items_get(navi);
    bool found = eina_list_data_find(items, item) != nullptr;
    eina_list_free(items);
    return found;
}

// The clean-up step reported again while its prompt is up keeps that one
// prompt, so one "Print removed" ends it.
void _clean_bed_push(screen_context *ctx)
{
    ui_stack_page_invalidate(ctx->navi, PAGE_PRINTING);
    print_road *road = _road(ctx);
    if (road->clean_bed.item) {
        INF("Clean bed prompt already shown");
        return;
    }
    Elm_Object_Item *item = ui_stack_push(ctx->navi, orvane_clean_print_bed(ctx), PAGE_NORMAL);
    if (!item) return;
    _road_page_set(&road->clean_bed, item);
}

void _print_progress_push(screen_context *ctx, procedure_data *procedure)
{
    print_road *road = _road(ctx);
    // PRINTING reported again while the progress page is still up (and not
    // yet passed over as a finished print's page) keeps that page.
    Elm_Object_Item *up = road->progress.item;
    if (up && ui_stack_page_state_get(up) == PAGE_PRINTING &&
        print_progress_page_live(ctx, elm_object_item_content_get(up))) {
        // Said once per page: a printer may repeat the step many times a
        // second.
        if (!road->progress_repeat_logged) {
            INF("Print progress page already shown");
            road->progress_repeat_logged = true;
        }
        return;
    }
    Evas_Object *content =
        orvane_print_progress(ctx->navi, ctx, procedure_progress(procedure));
    Elm_Object_Item *item = ui_stack_push(ctx->navi, content, PAGE_PRINTING);
    if (!item) return;
    elm_naviframe_item_pop_cb_set(item, _print_progress_cleanup, ctx);
    _road_page_set(&road->progress, item);
    road->progress_repeat_logged = false;
}

bool _is_print(const screen_context *ctx, const procedure_data *procedure)
{
    return ctx->procedures && procedure == &ctx->procedures[PROC_PRINT];
}

bool _is_firmware_update(const screen_context *ctx, const procedure_data *procedure)
{
    return ctx->procedures && procedure == &ctx->procedures[PROC_FIRMWARE_UPDATE];
}

bool _is_material_wizard(const screen_context *ctx, const procedure_data *procedure)
{
    return ctx->procedures && (procedure == &ctx->procedures[PROC_MATERIAL_UNLOAD] ||
                               procedure == &ctx->procedures[PROC_MATERIAL_LOAD]);
}

// What the pages say while the printer service is away.
const char *_not_answering()
{
    return gettext("The printer is not answering.");
}

// One page per update: the writing step reported again keeps the page.
void _firmware_progress_push(screen_context *ctx, procedure_data *procedure)
{
    print_road *road = _road(ctx);
    if (road->firmware.item && ui_stack_page_state_get(road->firmware.item) != PAGE_INVALID) {
        INF("Firmware update page already shown");
        // Reported again by a service that came back: the page follows it
        // again.
        print_data *record = procedure_progress(procedure);
        if (record && record->status) {
            record->status = nullptr;
            record_changed(record);
        }
        procedure_metadata_poll(procedure, true);
        return;
    }
    Evas_Object *content = ui_widget_progress(ctx->navi, procedure);
    Elm_Object_Item *item = content ? ui_stack_push(ctx->navi, content, PAGE_NORMAL) : nullptr;
    if (!item) {
        if (content) evas_object_del(content);
        return;
    }
    road->firmware_procedure = procedure;
    _road_page_set(&road->firmware, item);
    procedure_metadata_poll(procedure, true);
}

// The update finished: polling stops, and its page gives way to the
// outcome, whose OK leads back to where the user was.
// reason: why it ended, when the client knows (our words), or null.
void _firmware_finished(screen_context *ctx, procedure_data *procedure, const char *reason)
{
    print_road *road = _road(ctx);
    procedure_metadata_poll(procedure, false);
    bool done = road->firmware_verified && !road->firmware_error && !reason;
    road->firmware_verified = road->firmware_error = false;
    if (print_data *record = procedure_progress(procedure)) record->status = nullptr;
    Elm_Object_Item *item = road->firmware.item;
    if (!item || ui_stack_page_state_get(item) == PAGE_INVALID) return;
    ui_stack_page_state_set(item, PAGE_INVALID);
    INF("Firmware update finished (%s)", done ? "verified" : "not verified");
    message_page_push(ctx->navi, done ? gettext("Firmware updated") : gettext("Firmware update stopped"),
                      reason, MESSAGE_OK_BACK);
}

// The printer ended the print while its pages were up, without asking for
// the plate to be cleared: the pages go (their refresh first), the job
// goes, and a page says how it ended, with OK back to the main menu.
// reason (our words, or null): the printer service restarted and no longer
// runs the print; it is told as ended, with the reason.
void _print_ended(screen_context *ctx, const char *reason = nullptr)
{
    print_road *road = _road(ctx);
    if (road->clean_bed.item) return;   // the clean-up prompt leads on from here
    if (_earlier_print_finished(road)) return;
    bool progress_up = _print_page_up(road->progress.item);
    if (!progress_up && !_print_page_up(road->preprint.item)) return;
    if (progress_up) print_progress_page_stop(ctx, _road_page_content(&road->progress));
    ui_stack_page_invalidate(ctx->navi, PAGE_PRINTING);
    orvane_print_data_clear(&ctx->print);
    bool aborted = !reason && (road->run.abort_sent || !road->run.post_print_seen);
    INF("Print ended without clean-up (%s)", aborted ? "aborted" : "ended");
    // Under any error page on top: an error that explains the end is
    // read first.
    message_page_push(ctx->navi, aborted ? gettext("Print aborted") : gettext("Print ended"),
                      reason, MESSAGE_OK_MAIN_MENU, PAGE_NORMAL, MESSAGE_UNDER_ERRORS);
    road->run = {};
}

}  // namespace

void print_flow_step(void *data, procedure_data *procedure)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !procedure || !procedure->step_active) return;
    print_road *road = _road(ctx);
    // A print under way is no longer the one to offer again.
    if (procedure == &procedures[PROC_PRINT]) print_again_forget(ctx);

    if (_is_print(ctx, procedure) && procedure->step_active->step == PROC_POST_PRINT)
        road->run.post_print_seen = true;
    if (_is_print(ctx, procedure) && road->run.job) road->run.printer_running = true;

    switch (procedure->step_active->step) {
    case STEP_PRINTING:
        _print_progress_push(ctx, procedure);
        break;
    case PROC_WAIT_FOR_CLEANUP:
        _clean_bed_push(ctx);
        break;
    case STEP_FIRMWARE_UPDATE_CHECKING:
        if (_is_firmware_update(ctx, procedure)) road->firmware_verified = road->firmware_error = false;
        break;
    case STEP_FIRMWARE_UPDATE_WRITING:
        _firmware_progress_push(ctx, procedure);
        break;
    default:
        break;
    }
    // The update is in its last step: a finish from here is its end.
    if (_is_firmware_update(ctx, procedure))
        road->firmware_verified = procedure_step_is_last(procedure, procedure->step_active);
    if (_is_material_wizard(ctx, procedure)) material_wizard_step(ctx->navi, procedure);
}

bool print_flow_start(screen_context *ctx, const char *path)
{
    if (!ctx || !ctx->navi) return false;
    if (!orvane_print_data_set(&ctx->print, path)) {
        // Sending now would print the job chosen before this one.
        ERR("Print job not set up, nothing sent");
        message_page_push(ctx->navi, gettext("Could not start the print"),
                          gettext("The print job could not be set up."), MESSAGE_OK_BACK);
        return false;
    }
    print_road *road = _road(ctx);
    road->run = {};
    road->run.job = ++road->jobs_started;
    if (!road->run.job) road->run.job = ++road->jobs_started;   // 0 names no job
    if (!procedure_print_start(&ctx->print, road->run.job)) {
        ERR("Print start not sent: no printer service");
        _print_not_started(ctx, nullptr);
        return false;
    }
    Evas_Object *page = orvane_pre_print(ctx->navi, ctx);
    Elm_Object_Item *item = page ? ui_stack_push(ctx->navi, page, PAGE_PRINTING) : nullptr;
    if (!item) {
        if (page) evas_object_del(page);
        return true;
    }
    _road_page_set(&road->preprint, item);
    return true;
}

void print_flow_print_refused(void *data, const print_refusal *refusal)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !refusal) return;
    print_road *road = _road(ctx);
    const char *what = refusal->no_answer ? "not answered" : "refused";
    // A reply belongs to the print it was sent for: one of an earlier
    // print (left, ended, or followed by another) changes nothing.
    if (refusal->job == 0 || refusal->job != road->run.job) {
        INF("Start of an earlier print %s: nothing changes", what);
        return;
    }
    // The printer reports the print as running: that outranks the reply.
    if (road->run.printer_running) {
        WRN("Print start %s, but the printer reports the print running: its pages stay", what);
        return;
    }
    // Only the print whose pre-print page is up is answered here; a late
    // answer to a print the user already left changes nothing.
    if (!_print_page_up(road->preprint.item)) return;
    road->run.job = 0;
    _print_not_started(ctx, refusal->no_answer ? gettext("No answer from the printer") : refusal->reason);
}

void print_flow_message_refused(void *data, procedure_data *procedure, const procedure_msg *msg,
                                const char *reason)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !msg || !procedure) return;
    if (!printer_answering()) reason = _not_answering();
    if (_is_material_wizard(ctx, procedure) && msg->msg == PROC_MSG_ABORT) {
        // The user left the wizard; what the printer does with the
        // material is its own, but the user learns that it goes on.
        message_page_push(ctx->navi, gettext("Could not stop the procedure"), reason, MESSAGE_OK_BACK);
        return;
    }
    if (!_is_print(ctx, procedure)) return;
    if (msg->msg == PROC_MSG_PRINTER_CLEANED) {
        // The prompt went when it was pressed. A printer that still waits
        // for the clean-up gets it back, under what says why; one that no
        // longer waits needs nothing.
        if (procedure->status != PROC_ACTIVE || !procedure->step_active ||
            procedure->step_active->step != PROC_WAIT_FOR_CLEANUP)
            return;
        print_again_forget(ctx);
        print_road *road = _road(ctx);
        if (road->clean_bed.item && !_on_stack(ctx->navi, road->clean_bed.item))
            _road_page_forget(&road->clean_bed);
        _clean_bed_push(ctx);
        message_page_push(ctx->navi, gettext("The printer did not take it"), reason, MESSAGE_OK_BACK);
        return;
    }
    if (msg->msg != PROC_MSG_ABORT) return;
    // The print goes on: the user is back on its page once OK is pressed.
    _road(ctx)->run.abort_sent = false;
    message_page_push(ctx->navi, gettext("Could not abort the print"), reason, MESSAGE_OK_BACK);
}

void print_flow_error(void *data, unsigned code, const char *text)
{
    auto *ctx = static_cast<screen_context *>(data);
    // A procedure that raised an error on its way is not told as done.
    if (ctx && ctx->procedures && ctx->procedures[PROC_FIRMWARE_UPDATE].status == PROC_ACTIVE)
        _road(ctx)->firmware_error = true;
    material_wizard_error(ctx ? ctx->navi : nullptr);
    orvane_generic_error(ctx, code, text);
}

void print_flow_service_gone(void *data)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx) return;
    print_road *road = _road(ctx);
    // Nothing is asked of an absent printer; the pages say it is away
    // until it is back.
    if (procedure_data *firmware = road->firmware_procedure; firmware && road->firmware.item) {
        procedure_metadata_poll(firmware, false);
        if (print_data *record = procedure_progress(firmware)) {
            record->status = _not_answering();
            record_changed(record);
        }
    }
    material_wizard_printer_gone(ctx->navi, _not_answering());
}

void print_flow_lost(void *data, procedure_data *procedure)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !procedure) return;
    const char *reason = gettext("The printer restarted.");
    if (_is_print(ctx, procedure)) {
        _print_ended(ctx, reason);
        print_again_printer_idle(ctx);
    } else if (_is_firmware_update(ctx, procedure)) {
        _firmware_finished(ctx, procedure, reason);
    } else if (_is_material_wizard(ctx, procedure)) {
        material_wizard_finished(ctx->navi, static_cast<procedure_key>(procedure - ctx->procedures), false);
    }
}

void print_flow_start_refused(void *data, procedure_data *procedure, const char *reason)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !procedure || !procedure->key) return;
    if (!printer_answering()) reason = _not_answering();
    ERR("Procedure %s was not started", procedure->key);
    if (_is_material_wizard(ctx, procedure)) {
        material_wizard_start_refused(ctx->navi, static_cast<procedure_key>(procedure - ctx->procedures),
                                      reason);
        return;
    }
    // One page says so, however many refusals come in a row (a dial
    // turned quickly sends several targets).
    print_road *road = _road(ctx);
    Elm_Object_Item *top = elm_naviframe_top_item_get(ctx->navi);
    if (top && top == road->refused.item && road->refused_procedure == procedure) return;
    Elm_Object_Item *item = message_page_push(ctx->navi, gettext("Could not start"), reason, MESSAGE_OK_BACK);
    if (!item) return;
    _road_page_set(&road->refused, item);
    road->refused_procedure = procedure;
}

void print_flow_finished(void *data, procedure_data *procedure)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !procedure) return;
    if (_is_print(ctx, procedure)) {
        print_road *road = _road(ctx);
        if (_earlier_print_finished(road)) {
            // The next print is under way: the one that finished is not
            // offered again, and the new one keeps its pages and its job.
            INF("An earlier print finished while the next one starts");
            print_again_forget(ctx);
            return;
        }
        _print_ended(ctx);
        // The print is over: a reply to its start, however late, changes
        // nothing now.
        road->run = {};
        // The plate was cleared and the printer is idle: the job just taken
        // off may be printed again.
        print_again_printer_idle(ctx);
    } else if (_is_firmware_update(ctx, procedure)) _firmware_finished(ctx, procedure, nullptr);
    else if (_is_material_wizard(ctx, procedure))
        material_wizard_finished(ctx->navi, static_cast<procedure_key>(procedure - ctx->procedures), true);
}

void print_flow_abort(screen_context *ctx)
{
    if (!ctx) return;
    // Only a print whose pages are up is aborted: a "Yes" that outlived
    // its print sends nothing.
    print_road *road = _road(ctx);
    if (!_print_page_up(road->progress.item) && !_print_page_up(road->preprint.item)) {
        INF("No print under way: no abort sent");
        return;
    }
    procedure_data *print = ctx->procedures ? &ctx->procedures[PROC_PRINT] : nullptr;
    const procedure_msg *abort = print ? procedure_msg_get(print, PROC_MSG_ABORT) : nullptr;
    if (!abort) {
        ERR("Procedure %s has no abort message", print && print->key ? print->key : "PRINT");
        return;
    }
    if (!printer_answering()) {
        // Sent now it would only fail; the user learns why at once.
        ERR("Abort not sent: the printer service is away");
        message_page_push(ctx->navi, gettext("Could not abort the print"), _not_answering(), MESSAGE_OK_BACK);
        return;
    }
    if (!procedure_message(print, abort)) {
        ERR("Abort not sent: no printer service");
        message_page_push(ctx->navi, gettext("Could not abort the print"), nullptr, MESSAGE_OK_BACK);
        return;
    }
    road->run.abort_sent = true;
}

void print_flow_metadata(void *, procedure_data *procedure)
{
    record_changed(procedure_meta_data_get(procedure));
}

printer_listener print_flow_listener(screen_context *ctx)
{
    printer_listener l{print_flow_step, print_flow_finished, print_flow_error,
                       print_flow_print_refused, print_flow_message_refused, ctx};
    l.service_gone = print_flow_service_gone;
    l.lost = print_flow_lost;
    l.start_refused = print_flow_start_refused;
    l.metadata = print_flow_metadata;
    // The print's pages ask the road through the context.
    if (ctx) ctx->print_road_actions = {print_flow_start, print_flow_abort};
    return l;
}

Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *eoi)
{
    // The page slides out: it refreshes no more, and the job it showed is
    // over for the user.
    auto *ctx = static_cast<screen_context *>(data);
    print_progress_page_stop(ctx, eoi ? elm_object_item_content_get(eoi) : nullptr);
    if (ctx) orvane_print_data_clear(&ctx->print);
    return EINA_TRUE;
}

void print_road_free::operator()(print_road *road) const
{
    if (!road) return;
    // The pages may outlive the context (the window closes after it): their
    // callbacks must not reach the freed road.
    for (road_page *page : {&road->progress, &road->clean_bed, &road->preprint, &road->firmware,
                            &road->refused})
        _road_page_forget(page);
    delete road;
}

}  // namespace orvane
