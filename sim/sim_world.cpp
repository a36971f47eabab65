/*
 * Brings the fake services to life as one simulated printer that can be driven from the bus and by
 * text commands. The fake services answer calls and record them; a timer reads the new records on
 * each tick, turns them into state changes and then moves the print, firmware update, dials and
 * step procedures on by one tick. Progress is published in the printer's metadata and active list,
 * and changes of step as signals. Text commands act on the same state between ticks, for instance
 * to insert a medium, refuse starts or restart the printer. The world must be filled before its
 * timer starts, and is freed by sim_world_stop.
 */
#include "sim_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "fake_led.h"

namespace orvane::sim {

namespace {

// Procedures whose value follows a "target": starting value and how far
// the current value moves per second towards the target.
struct dial_proc {
    const char *key;
    const char *step;
    double current;
    double rate;   // 0: reaches the target at the next tick
};

// A dial starts at rest, with target equal to current. Its key must also stand in the list in
// printer_fill, or the printer will not offer it as available.
constexpr dial_proc dial_procs[] = {
    {"HEATUP_BED", "BED_HEATING", 21.0, 1.5},
    {"HEATUP_HOTEND_0", "HOTEND_HEATING", 21.0, 6.0},
    {"HEATUP_HOTEND_1", "HOTEND_HEATING", 21.0, 6.0},
    {"PRINT_SPEED", "PRINT_SPEEDING", 100.0, 0},
    {"FAN_SPEED", "FAN_SPEEDING", 0.0, 0},
    {"MATERIAL_FLOW", "MATERIAL_FLOWING", 100.0, 0},
    {"RETRACTION_LENGTH", "RETRACTION_LENGTHENING", 6.5, 0},
    {"RETRACTION_SPEED", "RETRACTION_SPEEDING", 25.0, 0},
    {"RETRACTION_ZHOP", "RETRACTION_HOPPING", 0.5, 0},
    {"JERK_XY", "JERKING", 20.0, 0},
    {"JERK_Z", "JERKING", 1.0, 0},
    {"XY_MAX_CURRENT", "CURRENTING", 80.0, 0},
    {"Z_MAX_CURRENT", "CURRENTING", 60.0, 0},
    {"E_CURRENT", "CURRENTING", 70.0, 0},
};

// Procedures that run through fixed steps and finish by themselves. One
// that reports progress carries "progress" ("d", 0 to 1 through each step)
// in its metadata, as the print and the firmware update do.
struct step_proc {
    // The steps run in the order given and there must be at least one, because handle_start enters
    // steps[0] without a check.
    const char *key;
    std::vector<const char *> steps;
    double step_seconds = 1.0;
    bool progress = false;
};

// Rows that stop after the steps take one second a step and report no progress, so HOME_BED lasts
// about two seconds. As with the dials, printer_fill must list each key too.
const step_proc step_procs[] = {
    {"HOME_BED", {"HOMEING", "WAITING"}},
    {"HOME_HEAD", {"HOMEING", "WAITING"}},
    {"RAISE_BED", {"HOMEING", "RAISING", "WAITING"}},
    {"AUTO_LEVEL_BED", {"HOMEING", "AUTOMATIC_BED_LEVELING", "WAITING"}},
    {"SWITCH_ACTIVE_HOTEND", {"SWITCHING"}},
    {"MOVE_BED", {"MOVING"}},
    {"MOVE_MATERIAL_0", {"MOVING"}},
    {"MOVE_MATERIAL_1", {"MOVING"}},
    // The material wizards' procedures: heat the nozzle, move the
    // material, then finish.
    {"REMOVE_MATERIAL", {"HEATING", "SWITCHING"}, 3.0, true},
    {"INSERT_MATERIAL", {"HEATING", "SWITCHING"}, 3.0, true},
};

// One step procedure under way. The steps are copied from the table, index is the current one, and
// left counts down from step_seconds.
struct running_steps {
    std::string key;
    std::vector<const char *> steps;
    size_t index = 0;
    double left = 0;   // seconds until the next step
    double step_seconds = 1.0;
    bool progress = false;
};

// A print goes through these in order and back to IDLE. The first three steps end by time or
// progress; WAIT_FOR_CLEANUP has no time limit and waits for PRINTER_CLEANED or an abort.
enum class print_phase { IDLE, PRE, PRINTING, POST, WAIT_FOR_CLEANUP };
enum class fw_phase { IDLE, CHECKING, WRITING, VERIFYING };

// A removable medium: its mount unit, its directory below media_dir, and the type and device
// written to the disks file.
struct medium {
    const char *unit;
    const char *dir;
    const char *type;
    const char *devpath;
    bool inserted = false;
};

}  // namespace

struct sim_world {
    sim_options opt;
    fake_printer *printer = nullptr;
    fake_network *network = nullptr;
    fake_systemd *systemd = nullptr;
    fake_led *led = nullptr;
    Ecore_Timer *timer = nullptr;
    // Index of the first call in the printer's svc.calls that tick_cb has not handled yet; it must
    // go back to 0 when the printer instance is replaced.
    size_t calls_seen = 0;

    std::map<std::string, std::pair<double, double>> dials;   // key -> (target, current)
    std::vector<running_steps> running;

    print_phase print = print_phase::IDLE;
    double phase_left = 0;
    double progress = 0;

    int active_hotend = 0;   // 0: hot end 1

    fw_phase fw = fw_phase::IDLE;
    double fw_left = 0;
    double fw_progress = 0;

    medium media[2] = {{"media-usb.mount", "usb", "usb", "/dev/sda1"},
                       {"media-sd.mount", "sd", "flash", "/dev/mmcblk1p1"}};

    // "start delay N": PRINT's start is answered N seconds late (the print
    // runs meanwhile); the calls waiting for their answer.
    double start_delay = 0;
    // Owned here: held_start_end takes an entry out and frees it.
    std::vector<struct held_start *> held;
};

// A start of PRINT whose answer waits for its timer.
struct held_start {
    // Holds a reference on the call, so that the message outlives the handler that received it,
    // and has a timer until the answer is sent.
    sim_world *w;
    Eldbus_Message *call;
    Ecore_Timer *timer;
};

namespace {

// Keeps at most one entry per key in the list getActiveProcedures answers from. An empty step
// removes the entry, a known key gets its step replaced in place, and a new key goes to the end.
void set_active(sim_world *w, const std::string &key, const std::string &step)
{
    auto &active = w->printer->active;
    auto it = std::find_if(active.begin(), active.end(), [&](auto &a) { return a.first == key; });
    if (step.empty()) {
        if (it != active.end()) active.erase(it);
    } else if (it != active.end()) {
        it->second = step;
    } else {
        active.emplace_back(key, step);
    }
}

// The list is updated before the signal goes out, so a client that reacts by calling
// getActiveProcedures gets the new step. first chooses between onProcedureStart and
// onProcedureNextStep.
void enter_step(sim_world *w, const std::string &key, const char *step, bool first)
{
    set_active(w, key, step);
    if (first) fake_printer_emit_start(w->printer, key.c_str(), step);
    else fake_printer_emit_next_step(w->printer, key.c_str(), step);
}

// The empty step takes the key off the active list; the signal follows, for the same reason as in
// enter_step.
void finish(sim_world *w, const std::string &key)
{
    set_active(w, key, "");
    fake_printer_emit_finished(w->printer, key.c_str());
}

void print_meta(sim_world *w)
{
    // One simulated minute passes per real second, so a one-minute print
    // shows an hour of time left at its start.
    int total = static_cast<int>(w->opt.print_seconds * 60);
    // With print_seconds 60 the total is 3600, and at progress 0.25 the time left is 3600 * 0.75 =
    // 2700. Rounding keeps a tiny error in progress from costing a whole second.
    int left = static_cast<int>(std::lround(total * (1.0 - w->progress)));
    fake_printer_meta_set(w->printer, "PRINT", "jobname", fake_meta_value::text(w->printer->print_name));
    fake_printer_meta_set(w->printer, "PRINT", "time", fake_meta_value::integer(left));
    fake_printer_meta_set(w->printer, "PRINT", "time_total", fake_meta_value::integer(total));
    fake_printer_meta_set(w->printer, "PRINT", "progress", fake_meta_value::dbl(w->progress));
}

// Callers make sure the print is IDLE and that print_name is set, since print_meta publishes it as
// the job name.
void print_start(sim_world *w)
{
    w->print = print_phase::PRE;
    w->phase_left = 3.0;
    w->progress = 0;
    // Metadata first, then the signal: a client that reads it on onProcedureStart must not find
    // the last job's progress.
    print_meta(w);
    enter_step(w, "PRINT", "RUN_PRE_PRINT_SETUP", true);
}

void print_end(sim_world *w)
{
    w->print = print_phase::IDLE;
    finish(w, "PRINT");
}

// An aborted print stops where it is, but what it left on the plate must
// still come off: it goes through POST_PRINT and WAIT_FOR_CLEANUP like a
// finished one. Aborted while it waits for the clean-up, it ends at once.
void print_abort(sim_world *w)
{
    switch (w->print) {
    case print_phase::IDLE:
    case print_phase::POST:
        // In POST the print is already on its way to the clean-up, so an abort changes nothing.
        return;
    case print_phase::PRE:
    case print_phase::PRINTING:
        w->print = print_phase::POST;
        // The same two seconds a finished print gets. Progress is left where it was.
        w->phase_left = 2.0;
        enter_step(w, "PRINT", "POST_PRINT", false);
        return;
    case print_phase::WAIT_FOR_CLEANUP:
        print_end(w);
        return;
    }
}

// Moves the print on by dt seconds and changes phase at most once per call; time left over at a
// change is dropped.
void print_tick(sim_world *w, double dt)
{
    switch (w->print) {
    case print_phase::IDLE:
    case print_phase::WAIT_FOR_CLEANUP:
        return;
    case print_phase::PRE:
        // Counts down first and compares after: with a tick of 0.5 the 3 seconds of setup take six
        // ticks, and the sixth starts PRINTING.
        if ((w->phase_left -= dt) > 0) return;
        w->print = print_phase::PRINTING;
        enter_step(w, "PRINT", "PRINTING", false);
        return;
    case print_phase::PRINTING:
        // The cap makes the comparison with 1.0 below exact. With print_seconds 60 and a tick of
        // 0.5, each tick adds 1/120.
        w->progress = std::min(1.0, w->progress + dt / w->opt.print_seconds);
        print_meta(w);
        if (w->progress < 1.0) return;
        w->print = print_phase::POST;
        w->phase_left = 2.0;
        // The metadata above already shows progress 1 when this signal goes out.
        enter_step(w, "PRINT", "POST_PRINT", false);
        return;
    case print_phase::POST:
        if ((w->phase_left -= dt) > 0) return;
        w->print = print_phase::WAIT_FOR_CLEANUP;
        enter_step(w, "PRINT", "WAIT_FOR_CLEANUP", false);
        return;
    }
}

void firmware_meta(sim_world *w)
{
    fake_printer_meta_set(w->printer, "FIRMWARE_UPDATE", "jobname", fake_meta_value::text("firmware 2.1.0"));
    fake_printer_meta_set(w->printer, "FIRMWARE_UPDATE", "progress", fake_meta_value::dbl(w->fw_progress));
}

// Runs a firmware update started by the "firmware" command: 2 seconds of checking, about 10 of
// writing and 2 of verifying. Built like print_tick, but it finishes without waiting for anybody.
void firmware_tick(sim_world *w, double dt)
{
    switch (w->fw) {
    case fw_phase::IDLE:
        return;
    case fw_phase::CHECKING:
        if ((w->fw_left -= dt) > 0) return;
        w->fw = fw_phase::WRITING;
        enter_step(w, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING", false);
        return;
    case fw_phase::WRITING:
        // Only the writing step moves the progress; it is 0 while checking and stays 1 while
        // verifying.
        w->fw_progress = std::min(1.0, w->fw_progress + dt / 10.0);
        firmware_meta(w);
        if (w->fw_progress < 1.0) return;
        w->fw = fw_phase::VERIFYING;
        w->fw_left = 2.0;
        enter_step(w, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_VERIFYING", false);
        return;
    case fw_phase::VERIFYING:
        if ((w->fw_left -= dt) > 0) return;
        w->fw = fw_phase::IDLE;
        finish(w, "FIRMWARE_UPDATE");
        return;
    }
}

// Publishes both values of a dial. An unknown key would be created in the map as 0 and 0, so dials
// must be set before this is called.
void dial_meta(sim_world *w, const std::string &key)
{
    auto &[target, current] = w->dials[key];
    fake_printer_meta_set(w->printer, key, "target", fake_meta_value::dbl(target));
    fake_printer_meta_set(w->printer, key, "current", fake_meta_value::dbl(current));
}

void dials_tick(sim_world *w, double dt)
{
    for (const dial_proc &d : dial_procs) {
        auto &[target, current] = w->dials[d.key];
        if (current == target) continue;
        // A dial with a rate moves rate * dt: the bed at 1.5 a second and a tick of 0.5 goes from
        // 21 to 21.75, and needs 26 seconds to reach 60. With rate 0 the step is the whole
        // distance.
        double step = d.rate > 0 ? d.rate * dt : std::fabs(target - current);
        // Clamping to the target from either side stops overshoot and ends on exactly the target,
        // which the equality test above relies on.
        current = current < target ? std::min(target, current + step) : std::max(target, current - step);
        dial_meta(w, d.key);
    }
}

// The progress through the current step of a running procedure.
void step_progress_meta(sim_world *w, const running_steps &r)
{
    if (!r.progress) return;
    // With 3 seconds a step and 2 left this gives 1 - 2/3, about 0.33. A step without length
    // counts as done, which also avoids dividing by zero.
    double done = r.step_seconds > 0 ? 1.0 - r.left / r.step_seconds : 1.0;
    fake_printer_meta_set(w->printer, r.key, "progress", fake_meta_value::dbl(std::clamp(done, 0.0, 1.0)));
}

void steps_tick(sim_world *w, double dt)
{
    // Entries can be erased on the way, so the iterator advances in each branch and not in the
    // loop header.
    for (auto it = w->running.begin(); it != w->running.end();) {
        if ((it->left -= dt) > 0) {
            step_progress_meta(w, *it);
            ++it;
            continue;
        }
        // The step has run out. The next one gets its full time, and its progress is set back to 0
        // before the signal announces it.
        if (++it->index < it->steps.size()) {
            it->left = it->step_seconds;
            step_progress_meta(w, *it);
            enter_step(w, it->key, it->steps[it->index], false);
            ++it;
        } else {
            finish(w, it->key);
            // erase returns the entry after the removed one, so that one is still handled in this
            // tick.
            it = w->running.erase(it);
        }
    }
}

// The value of "target" in a recorded "startProcedure" body.
bool target_of(const std::string &args, double &value)
{
    size_t at = args.find("\"target\":v:d:");
    if (at == std::string::npos) return false;
    // The searched text is 13 characters long, so the number starts right behind it; strtod stops
    // at the first character that is not part of it. Without a match value is left unset, so
    // callers must check the result.
    value = strtod(args.c_str() + at + 13, nullptr);
    return true;
}

// The n-th quoted text of a recorded body.
std::string quoted(const std::string &args, int n)
{
    size_t pos = 0;
    for (int i = 0; i <= n; i++) {
        size_t open = args.find('"', pos);
        if (open == std::string::npos) return "";
        size_t close = args.find('"', open + 1);
        if (close == std::string::npos) return "";
        if (i == n) return args.substr(open + 1, close - open - 1);
        // Continue behind the closing quote, or it would be taken for the opening one of the next
        // text.
        pos = close + 1;
    }
    return "";
}

// Which hot end is active, as the switch's metadata tells it.
void hotend_meta(sim_world *w)
{
    // The switch has no travel of its own, so both values carry the new hot end at once.
    fake_printer_meta_set(w->printer, "SWITCH_ACTIVE_HOTEND", "current", fake_meta_value::dbl(w->active_hotend));
    fake_printer_meta_set(w->printer, "SWITCH_ACTIVE_HOTEND", "target", fake_meta_value::dbl(w->active_hotend));
}

void hotend_switch(sim_world *w)
{
    // Toggles between 0 and 1; the start call names no hot end, and the metadata tells clients the
    // result.
    w->active_hotend = 1 - w->active_hotend;
    hotend_meta(w);
}

// Takes h off the list, drops its reference on the call and frees it. The timer must be gone or
// about to end by then, because its callback would use h.
void held_start_end(held_start *h)
{
    auto &held = h->w->held;
    held.erase(std::remove(held.begin(), held.end(), h), held.end());
    eldbus_message_unref(h->call);
    delete h;
}

Eina_Bool held_start_answer_cb(void *data)
{
    auto *h = static_cast<held_start *>(data);
    Eldbus_Message *reply = eldbus_message_method_return_new(h->call);
    // start_result is read when the timer fires, so a "start refuse" or "start accept" given
    // during the delay decides the answer.
    eldbus_message_arguments_append(reply, "b", h->w->printer->start_result ? EINA_TRUE : EINA_FALSE);
    eldbus_connection_send(h->w->printer->svc.conn, reply, nullptr, nullptr, -1);
    // Returning ECORE_CALLBACK_CANCEL makes Ecore delete the timer, so the pointer is cleared and
    // nobody else deletes it. After held_start_end h is freed and must not be used.
    h->timer = nullptr;
    held_start_end(h);
    return ECORE_CALLBACK_CANCEL;
}

// Answers "startProcedure" in place of the fake printer while starts are
// delayed: PRINT later, the others at once.
reply_builder delayed_start(sim_world *w)
{
    // The closure keeps w as a plain pointer, which holds because sim_world_stop stops the printer
    // before it deletes the world.
    return [w](const Eldbus_Message *call) -> Eldbus_Message * {
        const char *key = nullptr;
        Eldbus_Message_Iter *dict = nullptr;
        if (eldbus_message_arguments_get(call, "sa{sv}", &key, &dict) && key && std::string(key) == "PRINT") {
            // The extra reference keeps the call alive until its timer fires; held_start_end gives
            // it back.
            auto *h = new held_start{w, eldbus_message_ref(const_cast<Eldbus_Message *>(call)), nullptr};
            h->timer = ecore_timer_add(w->start_delay, held_start_answer_cb, h);
            w->held.push_back(h);
            // Null leaves the call without an answer for now; held_start_answer_cb sends it.
            return nullptr;
        }
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        eldbus_message_arguments_append(reply, "b", w->printer->start_result ? EINA_TRUE : EINA_FALSE);
        return reply;
    };
}

// Turns a recorded startProcedure into simulated work: PRINT, a dial or a step procedure. It runs
// from the tick, so the effect comes up to one tick after the call. A key in none of these is
// ignored; FIRMWARE_UPDATE is one, since only the text command starts it.
void handle_start(sim_world *w, const recorded_call &c)
{
    std::string key = quoted(c.args, 0);
    if (key == "PRINT") {
        // Text 0 is the key PRINT. With the dictionary sent name first and url second, text 1 is
        // "name", 2 its value, 3 "url" and 4 its value.
        if (w->start_delay > 0 && w->print == print_phase::IDLE && w->printer->start_result) {
            // The fake printer did not see this call: take the job from it.
            w->printer->print_name = quoted(c.args, 2);
            w->printer->print_url = quoted(c.args, 4);
        }
        // A refused start ("start refuse") starts nothing.
        if (w->print == print_phase::IDLE && w->printer->start_result) print_start(w);
        return;
    }
    for (const dial_proc &d : dial_procs) {
        if (key != d.key) continue;
        double target;
        // A dial start without a target of type double changes nothing and sends no signal.
        if (target_of(c.args, target)) {
            // Only the target moves here; dials_tick brings the current value after it. A dial
            // does not enter the active list, and no finish signal follows when it arrives, so
            // clients watch "current".
            w->dials[key].first = target;
            dial_meta(w, key);
            fake_printer_emit_start(w->printer, d.key, d.step);
        }
        return;
    }
    for (const step_proc &p : step_procs) {
        if (key != p.key) continue;
        // The hot end changes at the start of the procedure, so its metadata already names the new
        // one when the start signal arrives.
        if (key == "SWITCH_ACTIVE_HOTEND") hotend_switch(w);
        // Starts at step 0 with its full time left, and since tick_cb handles calls first, it
        // loses its first dt in this same tick.
        running_steps r{key, p.steps, 0, p.step_seconds, p.step_seconds, p.progress};
        step_progress_meta(w, r);
        enter_step(w, key, p.steps[0], true);
        w->running.push_back(r);
        return;
    }
}

// Handles a recorded messageProcedure. PRINT has rules of its own; for the other keys only ABORT
// of a running step procedure has an effect.
void handle_message(sim_world *w, const recorded_call &c)
{
    std::string key = quoted(c.args, 0), message = quoted(c.args, 1);
    if (key != "PRINT") {
        // A procedure of fixed steps stops at once on ABORT.
        for (auto it = w->running.begin(); it != w->running.end(); ++it) {
            if (it->key != key || message != "ABORT") continue;
            // key is a local copy, so it stays valid when the entry is erased; returning straight
            // away avoids using the dead iterator.
            finish(w, key);
            w->running.erase(it);
            return;
        }
        return;
    }
    if (message == "ABORT") print_abort(w);
    // PRINTER_CLEANED counts only while the print waits for it; sent earlier, it is dropped and
    // must be sent again.
    if (message == "PRINTER_CLEANED" && w->print == print_phase::WAIT_FOR_CLEANUP) print_end(w);
}

// The heartbeat of the world. New calls are handled first and the clocks move after, so a start
// takes effect in the tick that sees it.
Eina_Bool tick_cb(void *data)
{
    auto *w = static_cast<sim_world *>(data);
    auto &calls = w->printer->svc.calls;
    // calls only grows while an instance lives, so an index is enough to handle each call once and
    // still leave the list whole for the "calls" command.
    for (; w->calls_seen < calls.size(); w->calls_seen++) {
        const recorded_call &c = calls[w->calls_seen];
        if (c.member == "startProcedure") handle_start(w, c);
        else if (c.member == "messageProcedure") handle_message(w, c);
    }
    // Simulated time advances by the configured tick, not by the measured time, so a late timer
    // slows the simulation down instead of making it jump.
    double dt = w->opt.tick;
    print_tick(w, dt);
    firmware_tick(w, dt);
    dials_tick(w, dt);
    steps_tick(w, dt);
    // Keeps the timer running; sim_world_stop is what ends it.
    return ECORE_CALLBACK_RENEW;
}

// Rewrites the whole list from the inserted flags, so a flag must be changed before this call. An
// empty disks_file turns it off. A line holds mount point, type and device, such as
// "<media_dir>/usb usb /dev/sda1".
void write_disks(sim_world *w)
{
    if (w->opt.disks_file.empty()) return;
    FILE *f = fopen(w->opt.disks_file.c_str(), "w");
    if (!f) return;
    for (const medium &m : w->media)
        if (m.inserted) fprintf(f, "%s/%s %s %s\n", w->opt.media_dir.c_str(), m.dir, m.type, m.devpath);
    fclose(f);
}

// The sample files of a medium, each with a time of its own, so that
// newest first is another order than by name: the phone stand is the
// newest, then the cube, then the gear set (days apart).
void make_sample_files(const std::string &dir, const char *label)
{
    // Fails harmlessly if the directory is there from an earlier insertion; the files below are
    // then written anew.
    mkdir(dir.c_str(), 0755);
    struct sample {
        const char *name;
        int days_old;
    };
    const sample samples[] = {
        {"calibration_cube.gcode", 2}, {"phone_stand.gcode", 1}, {"gear_set.gcode", 3}, {"notes.txt", 0}};
    time_t now = time(nullptr);
    for (const sample &s : samples) {
        std::string path = dir + "/" + label + "_" + s.name;
        if (FILE *f = fopen(path.c_str(), "w")) {
            fputs("; simulated print file\nG28\n", f);
            fclose(f);
        }
        struct timespec times[2];
        // 86400 is the seconds in a day. Both access and modification time are set, and this comes
        // after fclose because writing would move the modification time to now.
        times[0].tv_sec = times[1].tv_sec = now - s.days_old * 86400;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    mkdir((dir + "/models").c_str(), 0755);
    if (FILE *f = fopen((dir + "/models/vase.gcode").c_str(), "w")) {
        fputs("G28\n", f);
        fclose(f);
    }
}

// Inserts or removes a medium and returns the line to print. Repeating an action that is already
// done changes nothing.
std::string medium_command(sim_world *w, medium &m, const std::string &action)
{
    std::string where = w->opt.media_dir + "/" + m.dir;
    if (action == "insert") {
        // Without this check a second insert would add the same mount unit again.
        if (m.inserted) return std::string(m.dir) + " already inserted";
        mkdir(w->opt.media_dir.c_str(), 0755);
        make_sample_files(where, m.dir);
        m.inserted = true;
        // Files and disks list are in place before the unit is added, since adding it sends
        // UnitNew and a listener may look at once.
        write_disks(w);
        fake_systemd_unit_add(w->systemd, m.unit, where);
        return std::string(m.dir) + " inserted at " + where;
    }
    if (action == "remove") {
        if (!m.inserted) return std::string(m.dir) + " not inserted";
        // Cleared first, because write_disks lists what is still marked as inserted. The sample
        // files stay on disk.
        m.inserted = false;
        fake_systemd_unit_remove(w->systemd, m.unit);
        write_disks(w);
        return std::string(m.dir) + " removed";
    }
    return "usage: usb|sd insert|remove";
}

std::string switch_command(sim_world *w, const std::string &what, const std::string &state)
{
    if (state != "on" && state != "off") return "usage: " + what + " on|off";
    bool on = state == "on";
    if (what == "ethernet") {
        // The field changes before the signal, so a client that asks back on the signal gets the
        // new state.
        w->network->ethernet_powered = on;
        fake_network_emit_ethernet_power(w->network, on);
    } else if (what == "wifi") {
        w->network->wifi_powered = on;
        fake_network_emit_wifi_power(w->network, on);
    } else {
        // Any name other than the two above lands here; sim_world_command passes only "hotspot"
        // besides them.
        w->network->hotspot_enabled = on;
        fake_network_emit_hotspot(w->network, on);
    }
    return what + " " + state;
}

// Sends signals whose body differs from the declared one, to see how a client copes: "error"
// leaves the code out of "yqs", and "step" sends a key without its step.
std::string bad_command(sim_world *w, const std::string &what)
{
    if (what == "error") {
        fake_emit_args(w->printer->svc, "onError", "ys", 1, "no code");
        return "sent onError with body \"ys\"";
    }
    if (what == "step") {
        fake_emit_args(w->printer->svc, "onProcedureNextStep", "s", "PRINT");
        return "sent onProcedureNextStep with body \"s\"";
    }
    if (what == "power") {
        fake_emit_args(w->network->svc, "WifiPowerChanged", "s", "yes");
        return "sent WifiPowerChanged with body \"s\"";
    }
    if (what == "unit") {
        fake_emit_args(w->systemd->svc, "UnitNew", "s", "media-bad.mount");
        return "sent UnitNew with body \"s\"";
    }
    if (what == "markup") {
        // This one is well formed; only its text is unusual, with tags and an ampersand. It leaves
        // the printer's error field alone, so getError does not report it.
        fake_printer_emit_error(w->printer, 0, 7, "<b>bold</b> & <br>broken");
        return "sent onError with markup in its text";
    }
    return "usage: bad error|step|power|unit|markup";
}

// What a printer instance offers when it starts: every procedure, the dial
// values it keeps and the active hot end.
void printer_fill(sim_world *w)
{
    // Publishes the dials from the world's own map, which is why they survive a printer restart.
    for (const dial_proc &d : dial_procs) dial_meta(w, d.key);
    const char *all[] = {"PRINT", "FIRMWARE_UPDATE", "HEATUP_BED", "HEATUP_HOTEND_0", "HEATUP_HOTEND_1",
                         "PRINT_SPEED", "FAN_SPEED", "MATERIAL_FLOW", "RETRACTION_LENGTH",
                         "RETRACTION_SPEED", "RETRACTION_ZHOP", "JERK_XY", "JERK_Z", "XY_MAX_CURRENT",
                         "Z_MAX_CURRENT", "E_CURRENT", "HOME_BED", "HOME_HEAD", "RAISE_BED",
                         "AUTO_LEVEL_BED", "SWITCH_ACTIVE_HOTEND", "MOVE_BED", "MOVE_MATERIAL_0",
                         "MOVE_MATERIAL_1", "REMOVE_MATERIAL", "INSERT_MATERIAL"};
    // Appends without looking for duplicates, so it must run once per printer instance, on a fresh
    // one.
    for (const char *k : all) w->printer->available.emplace_back(k, true);
    hotend_meta(w);
}

// The printer service restarts: the running instance leaves the bus (its
// name goes) and a fresh one takes the name, running nothing; what the old
// one ran is gone, as after a crash.
void printer_restart(sim_world *w)
{
    // Read before the stop, which frees the old instance; a "start refuse" thus stays in force
    // across the restart.
    bool refused = !w->printer->start_result;
    fake_printer_stop(w->printer);
    w->printer = fake_printer_start();
    if (!w->printer) {
        fprintf(stderr, "orvane-sim: the printer service could not start again\n");
        // The rest of the code uses w->printer unchecked, so the simulator ends here rather than
        // go on without one.
        exit(1);
    }
    w->printer->start_result = !refused;
    // The new instance starts with an empty call list. With the old index kept at, say, 12, its
    // first 12 calls would be skipped.
    w->calls_seen = 0;
    w->print = print_phase::IDLE;
    w->fw = fw_phase::IDLE;
    w->running.clear();
    printer_fill(w);
}

}  // namespace

// The text for "help". The commands themselves are matched in sim_world_command, so a new one has
// to be added in both places.
const char *sim_world_help()
{
    return "Commands (one per line on standard input):\n"
           "  help                      this text\n"
           "  usb insert|remove         insert or remove the simulated USB stick\n"
           "  sd insert|remove          insert or remove the simulated SD card\n"
           "  error LEVEL CODE [TEXT]   raise a printer error (level 255: nothing to show)\n"
           "  ethernet|wifi|hotspot on|off\n"
           "                            switch a network power state (and signal it)\n"
           "  network changed           signal that the network list changed\n"
           "  firmware                  start a firmware update (checking, writing, verifying)\n"
           "  print finish              jump a running print to its end\n"
           "  start refuse|accept       answer false (or true again) to startProcedure\n"
           "  start delay SECONDS       answer startProcedure of PRINT that late (the\n"
           "                            print runs meanwhile); 0: at once again\n"
           "  print abort               end a running print at once, as the printer\n"
           "                            itself would on a failure (an ABORT sent by\n"
           "                            orvane goes through the clean-up first)\n"
           "  printer restart           the printer service leaves the bus and a fresh\n"
           "                            instance, running nothing, takes its name\n"
           "  bad error|step|power|unit send a signal with a malformed body\n"
           "  bad markup                send a printer error whose text holds markup\n"
           "  calls [MEMBER]            list the calls received (of one member)\n"
           "  quit                      leave\n";
}

sim_world *sim_world_start(const sim_options &options)
{
    auto *w = new sim_world;
    w->opt = options;
    w->printer = fake_printer_start();
    w->network = fake_network_start();
    w->systemd = fake_systemd_start();
    w->led = fake_led_start();
    // sim_world_stop clears up whatever did start; the timer is still null at this point and is
    // skipped. A missing LED does not stop the world from starting.
    if (!w->printer || !w->network || !w->systemd) {
        sim_world_stop(w);
        return nullptr;
    }
    w->network->services = fake_network_default_services();
    // A network the service keeps, with its passphrase, out of reach for
    // now: joining it needs no passphrase.
    fake_network_service studio;
    studio.obj_path = "/net/connman/service/wifi_0011223344_73747564696f_managed_psk";
    studio.tech = "wifi";
    studio.ssid = "studio";
    studio.state = "idle";
    studio.strength = 60;
    studio.favorite = studio.autoconnect = true;
    studio.security = {"psk"};
    studio.passphrase = studio.saved = "easel-2024";
    w->network->services.push_back(studio);
    // A secured network the service does not know: it asks for its passphrase.
    fake_network_service attic;
    attic.obj_path = "/net/connman/service/wifi_0011223344_6174746963_managed_psk";
    attic.tech = "wifi";
    attic.ssid = "attic";
    attic.state = "idle";
    attic.strength = 20;
    attic.security = {"psk"};
    attic.passphrase = "rafters-77";
    w->network->services.push_back(attic);
    // Must come before printer_fill, which publishes these values. Target equals current, so no
    // dial moves until a start sets one.
    for (const dial_proc &d : dial_procs) w->dials[d.key] = {d.current, d.current};
    printer_fill(w);
    write_disks(w);
    // Last of all, so the first tick finds the world complete.
    w->timer = ecore_timer_add(w->opt.tick, tick_cb, w);
    return w;
}

void sim_world_stop(sim_world *w)
{
    if (!w) return;
    // The tick goes first, since it uses the services taken down below.
    if (w->timer) ecore_timer_del(w->timer);
    // held_start_end removes the entry from the list, which ends the loop. The timer is deleted
    // before it because its callback would use the freed entry. These calls go without an answer.
    while (!w->held.empty()) {
        held_start *h = w->held.back();
        if (h->timer) ecore_timer_del(h->timer);
        held_start_end(h);
    }
    fake_printer_stop(w->printer);
    fake_network_stop(w->network);
    fake_systemd_stop(w->systemd);
    fake_led_stop(w->led);
    delete w;
}

// Runs one line of input and returns the text to show for it. quit is set to true on "quit" or
// "exit" and otherwise left alone, so the caller must start it as false.
std::string sim_world_command(sim_world *w, const std::string &line, bool &quit)
{
    std::istringstream in(line);
    std::string cmd, a, b;
    in >> cmd >> a;
    // A blank line is not an error and gives an empty answer.
    if (cmd.empty()) return "";
    if (cmd == "help") return sim_world_help();
    if (cmd == "quit" || cmd == "exit") {
        quit = true;
        return "bye";
    }
    if (cmd == "usb") return medium_command(w, w->media[0], a);
    if (cmd == "sd") return medium_command(w, w->media[1], a);
    if (cmd == "ethernet" || cmd == "wifi" || cmd == "hotspot") return switch_command(w, cmd, a);
    if (cmd == "network" && a == "changed") {
        fake_network_emit_info_changed(w->network);
        return "network list changed";
    }
    if (cmd == "error") {
        // "error 1 42 Door open" gives level 1, code 42 and the text "Door open". Missing numbers
        // read as 0, and the casts below wrap: level 300 becomes 44.
        int level = atoi(a.c_str());
        in >> b;
        std::string text;
        std::getline(in, text);
        // The rest of the line starts with the space behind the code; just that one is removed, so
        // further spaces stay in the text.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        // Stored before the signal is sent, so getError and onError agree.
        w->printer->error = {static_cast<uint8_t>(level), static_cast<uint16_t>(atoi(b.c_str())), text};
        fake_printer_emit_error(w->printer, w->printer->error.level, w->printer->error.code, text.c_str());
        return "error raised";
    }
    if (cmd == "firmware") {
        // One update at a time; a second would reset the first in the middle.
        if (w->fw != fw_phase::IDLE) return "firmware update already running";
        w->fw = fw_phase::CHECKING;
        w->fw_left = 2.0;
        w->fw_progress = 0;
        firmware_meta(w);
        enter_step(w, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_CHECKING", true);
        return "firmware update started";
    }
    if (cmd == "start" && a == "delay") {
        in >> b;
        double seconds = atof(b.c_str());
        // The test for empty is needed because atof gives 0 for it, which would quietly switch the
        // delay off.
        if (seconds < 0 || b.empty()) return "usage: start delay SECONDS";
        w->start_delay = seconds;
        // Replaces the answer of this printer instance only. Starts already held keep the timer
        // they were given, also when the delay goes back to 0.
        if (seconds > 0) w->printer->svc.overrides["startProcedure"] = delayed_start(w);
        else w->printer->svc.overrides.erase("startProcedure");
        return seconds > 0 ? "print starts answered " + b + " s late" : "starts answered at once";
    }
    if (cmd == "start" && (a == "refuse" || a == "accept")) {
        w->printer->start_result = a == "accept";
        return a == "accept" ? "starts accepted" : "starts refused";
    }
    if (cmd == "print" && a == "finish") {
        if (w->print != print_phase::PRINTING) return "no print is printing";
        // Only the progress is set; the next print_tick publishes it and moves on to POST_PRINT,
        // so the usual steps and signals still follow.
        w->progress = 1.0;
        return "print finishing";
    }
    if (cmd == "print" && a == "abort") {
        if (w->print == print_phase::IDLE) return "no print running";
        // Goes straight to the end from any phase, unlike print_abort, which passes through
        // POST_PRINT and the clean-up.
        print_end(w);
        return "print aborted";
    }
    if (cmd == "printer" && a == "restart") {
        printer_restart(w);
        return w->printer ? "printer restarted" : "printer could not restart";
    }
    if (cmd == "bad") return bad_command(w, a);
    if (cmd == "calls") {
        // Every call received so far by the printer and network services
        // (optionally of one member), one per line.
        std::string out;
        // Calls are listed service by service, not in order of time. Those of a printer instance
        // that was restarted are gone with it.
        for (fake_service *svc : {&w->printer->svc, &w->network->svc, &w->systemd->svc})
            for (const recorded_call &c : svc->calls)
                if (a.empty() || c.member == a) out += "call " + c.member + " " + c.args + "\n";
        return out.empty() ? "no calls" : out;
    }
    return "unknown command (try help)";
}

// The world keeps ownership. Ask again after a "printer restart", which frees the instance
// returned before.
fake_printer *sim_world_printer(sim_world *w) { return w->printer; }
fake_network *sim_world_network(sim_world *w) { return w->network; }
fake_systemd *sim_world_systemd(sim_world *w) { return w->systemd; }

}  // namespace orvane::sim
