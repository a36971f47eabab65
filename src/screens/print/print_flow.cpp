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

// The naviframe items of the print progress page and of the clean-bed
// prompt while they exist; their delete callbacks clear them.
Elm_Object_Item *_progress_item;
Elm_Object_Item *_clean_bed_item;
// The pre-print page of the print last asked for, while it exists.
Elm_Object_Item *_preprint_item;

void _preprint_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info == _preprint_item) _preprint_item = nullptr;
}

// True while item is still one of the print's pages (not yet passed over).
bool _print_page_up(const Elm_Object_Item *item)
{
    return item && ui_stack_page_state_get(item) == PAGE_PRINTING;
}

// What the flow saw of the print last asked for: whether its printing got
// to the end (POST_PRINT) and whether the user aborted it. A print the
// printer ends without a clean-up step reads as aborted unless it got to
// the end.
struct print_road {
    bool post_print_seen;
    bool abort_sent;
    // The job the start was sent for (0: none, or it is over), and whether
    // the printer has reported it running since: its own signals outrank
    // whatever the start's reply says later.
    unsigned job;
    bool printer_running;
};
print_road _road;
// The last job number handed out; each start gets the next one.
unsigned _jobs_started;

// A print was asked for and the printer has not reported it yet: a finish
// now is that of an earlier print (cleared a moment ago).
bool _earlier_print_finished()
{
    return _road.job && !_road.printer_running;
}

// The print did not start: its pages go, and a message says so; OK leads
// back past them to the file page the print was chosen from.
void _print_not_started(screen_context *ctx, const char *reason)
{
    ui_stack_page_invalidate(ctx->navi, PAGE_PRINTING);
    orvane_print_data_clear(&ctx->print);
    message_page_push(ctx->navi, gettext("Could not start the print"), reason, MESSAGE_OK_BACK);
}

void _progress_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info == _progress_item) _progress_item = nullptr;
}

void _clean_bed_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info == _clean_bed_item) _clean_bed_item = nullptr;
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
    if (_clean_bed_item) {
        INF("Clean bed prompt already shown");
        return;
    }
    Elm_Object_Item *item = ui_stack_push(ctx->navi, orvane_clean_print_bed(ctx), PAGE_NORMAL);
    if (!item) return;
    elm_object_item_del_cb_set(item, _clean_bed_item_del);
    _clean_bed_item = item;
}

void _print_progress_push(screen_context *ctx, procedure_data *procedure)
{
    // PRINTING reported again while the progress page is still up (and not
    // yet passed over as a finished print's page) keeps that page.
    if (_progress_item && ui_stack_page_state_get(_progress_item) == PAGE_PRINTING &&
        print_progress_page_live(elm_object_item_content_get(_progress_item))) {
        // Said once per page: a printer may repeat the step many times a
        // second.
        Evas_Object *page = elm_object_item_content_get(_progress_item);
        if (!evas_object_data_get(page, "repeat_logged")) {
            INF("Print progress page already shown");
            evas_object_data_set(page, "repeat_logged", page);
        }
        return;
    }
    Evas_Object *content =
        orvane_print_progress(ctx->navi, ctx, procedure_progress(procedure));
    Elm_Object_Item *item = ui_stack_push(ctx->navi, content, PAGE_PRINTING);
    if (!item) return;
    elm_naviframe_item_pop_cb_set(item, _print_progress_cleanup, ctx);
    elm_object_item_del_cb_set(item, _progress_item_del);
    _progress_item = item;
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

// The firmware update's progress page while it exists, whether the update
// got to its last step, and whether the printer raised an error since the
// update started: it is told as done only when it ran its last step to the
// end with no error meanwhile.
Elm_Object_Item *_firmware_item;
procedure_data *_firmware_procedure;
bool _firmware_verified;
bool _firmware_error;

// What the pages say while the printer service is away.
const char *_not_answering()
{
    return gettext("The printer is not answering.");
}

// The page goes (OK on its outcome, a pop passing over it, the window
// closing): nothing polls for it any more.
void _firmware_item_del(void *, Evas_Object *, void *event_info)
{
    if (event_info != _firmware_item) return;
    _firmware_item = nullptr;
    if (_firmware_procedure) procedure_metadata_poll(_firmware_procedure, false);
}

// One page per update: the writing step reported again keeps the page.
void _firmware_progress_push(screen_context *ctx, procedure_data *procedure)
{
    if (_firmware_item && ui_stack_page_state_get(_firmware_item) != PAGE_INVALID) {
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
    _firmware_procedure = procedure;
    _firmware_item = item;
    elm_object_item_del_cb_set(item, _firmware_item_del);
    procedure_metadata_poll(procedure, true);
}

// The update finished: polling stops, and its page gives way to the
// outcome, whose OK leads back to where the user was.
// reason: why it ended, when the client knows (our words), or null.
void _firmware_finished(screen_context *ctx, procedure_data *procedure, const char *reason)
{
    procedure_metadata_poll(procedure, false);
    bool done = _firmware_verified && !_firmware_error && !reason;
    _firmware_verified = _firmware_error = false;
    if (print_data *record = procedure_progress(procedure)) record->status = nullptr;
    if (!_firmware_item || ui_stack_page_state_get(_firmware_item) == PAGE_INVALID) return;
    ui_stack_page_state_set(_firmware_item, PAGE_INVALID);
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
    if (_clean_bed_item) return;   // the clean-up prompt leads on from here
    if (_earlier_print_finished()) return;
    bool progress_up = _print_page_up(_progress_item);
    if (!progress_up && !_print_page_up(_preprint_item)) return;
    if (progress_up) print_progress_page_stop(elm_object_item_content_get(_progress_item));
    ui_stack_page_invalidate(ctx->navi, PAGE_PRINTING);
    orvane_print_data_clear(&ctx->print);
    bool aborted = !reason && (_road.abort_sent || !_road.post_print_seen);
    INF("Print ended without clean-up (%s)", aborted ? "aborted" : "ended");
    // Under any error page on top: an error that explains the end is
    // read first.
    message_page_push(ctx->navi, aborted ? gettext("Print aborted") : gettext("Print ended"),
                      reason, MESSAGE_OK_MAIN_MENU, PAGE_NORMAL, MESSAGE_UNDER_ERRORS);
    _road = {};
}

}  // namespace

void print_flow_step(void *data, procedure_data *procedure)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !procedure || !procedure->step_active) return;
    // A print under way is no longer the one to offer again.
    if (procedure == &procedures[PROC_PRINT]) print_again_forget();

    if (_is_print(ctx, procedure) && procedure->step_active->step == PROC_POST_PRINT)
        _road.post_print_seen = true;
    if (_is_print(ctx, procedure) && _road.job) _road.printer_running = true;

    switch (procedure->step_active->step) {
    case STEP_PRINTING:
        _print_progress_push(ctx, procedure);
        break;
    case PROC_WAIT_FOR_CLEANUP:
        _clean_bed_push(ctx);
        break;
    case STEP_FIRMWARE_UPDATE_CHECKING:
        if (_is_firmware_update(ctx, procedure)) _firmware_verified = _firmware_error = false;
        break;
    case STEP_FIRMWARE_UPDATE_WRITING:
        _firmware_progress_push(ctx, procedure);
        break;
    default:
        break;
    }
    // The update is in its last step: a finish from here is its end.
    if (_is_firmware_update(ctx, procedure))
        _firmware_verified = procedure_step_is_last(procedure, procedure->step_active);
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
    _road = {};
    _road.job = ++_jobs_started;
    if (!_road.job) _road.job = ++_jobs_started;   // 0 names no job
    if (!procedure_print_start(&ctx->print, _road.job)) {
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
    elm_object_item_del_cb_set(item, _preprint_item_del);
    _preprint_item = item;
    return true;
}

void print_flow_print_refused(void *data, const print_refusal *refusal)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !refusal) return;
    const char *what = refusal->no_answer ? "not answered" : "refused";
    // A reply belongs to the print it was sent for: one of an earlier
    // print (left, ended, or followed by another) changes nothing.
    if (refusal->job == 0 || refusal->job != _road.job) {
        INF("Start of an earlier print %s: nothing changes", what);
        return;
    }
    // The printer reports the print as running: that outranks the reply.
    if (_road.printer_running) {
        WRN("Print start %s, but the printer reports the print running: its pages stay", what);
        return;
    }
    // Only the print whose pre-print page is up is answered here; a late
    // answer to a print the user already left changes nothing.
    if (!_print_page_up(_preprint_item)) return;
    _road.job = 0;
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
        print_again_forget();
        if (_clean_bed_item && !_on_stack(ctx->navi, _clean_bed_item)) _clean_bed_item = nullptr;
        _clean_bed_push(ctx);
        message_page_push(ctx->navi, gettext("The printer did not take it"), reason, MESSAGE_OK_BACK);
        return;
    }
    if (msg->msg != PROC_MSG_ABORT) return;
    // The print goes on: the user is back on its page once OK is pressed.
    _road.abort_sent = false;
    message_page_push(ctx->navi, gettext("Could not abort the print"), reason, MESSAGE_OK_BACK);
}

void print_flow_error(void *data, unsigned code, const char *text)
{
    auto *ctx = static_cast<screen_context *>(data);
    // A procedure that raised an error on its way is not told as done.
    if (ctx && ctx->procedures && ctx->procedures[PROC_FIRMWARE_UPDATE].status == PROC_ACTIVE)
        _firmware_error = true;
    material_wizard_error(ctx ? ctx->navi : nullptr);
    orvane_generic_error(ctx, code, text);
}

void print_flow_service_gone(void *data)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx) return;
    // Nothing is asked of an absent printer; the pages say it is away
    // until it is back.
    if (_firmware_procedure && _firmware_item) {
        procedure_metadata_poll(_firmware_procedure, false);
        if (print_data *record = procedure_progress(_firmware_procedure)) {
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
    Elm_Object_Item *top = elm_naviframe_top_item_get(ctx->navi);
    if (top && evas_object_data_get(elm_object_item_content_get(top), "refused") == procedure) return;
    Elm_Object_Item *item = message_page_push(ctx->navi, gettext("Could not start"), reason, MESSAGE_OK_BACK);
    if (item) evas_object_data_set(elm_object_item_content_get(item), "refused", procedure);
}

void print_flow_finished(void *data, procedure_data *procedure)
{
    auto *ctx = static_cast<screen_context *>(data);
    if (!ctx || !ctx->navi || !procedure) return;
    if (_is_print(ctx, procedure)) {
        if (_earlier_print_finished()) {
            // The next print is under way: the one that finished is not
            // offered again, and the new one keeps its pages and its job.
            INF("An earlier print finished while the next one starts");
            print_again_forget();
            return;
        }
        _print_ended(ctx);
        // The print is over: a reply to its start, however late, changes
        // nothing now.
        _road = {};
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
    if (!_print_page_up(_progress_item) && !_print_page_up(_preprint_item)) {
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
    _road.abort_sent = true;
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
    return l;
}

Eina_Bool _print_progress_cleanup(void *data, Elm_Object_Item *eoi)
{
    // The page slides out: it refreshes no more, and the job it showed is
    // over for the user.
    print_progress_page_stop(eoi ? elm_object_item_content_get(eoi) : nullptr);
    if (auto *ctx = static_cast<screen_context *>(data)) orvane_print_data_clear(&ctx->print);
    return EINA_TRUE;
}

}  // namespace orvane
