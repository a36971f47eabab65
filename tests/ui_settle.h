// Waits for the toolkit's queued work, not for a clock.
#pragma once

#include <Ecore.h>

#include "harness.h"

namespace orvane::test {

// Iterates the main loop until `frames` animator frames have passed, then
// until a job posted after them has run, then once more. A naviframe runs
// the deferred half of a push or pop on its next animator frame and reports
// the end through edje signals; events and jobs are handled in the order
// they were posted, and edje's queued messages are handled on every
// iteration. Two frames and the job therefore see every page change, posted
// knob event and edje signal started before the call through. Timers a page
// set for later are not waited for. False when limit_s passes first.
inline bool ui_settle(int frames = 2, double limit_s = 5.0)
{
    int seen = 0;
    Ecore_Animator *tick = ecore_animator_add(
        [](void *data) {
            ++*static_cast<int *>(data);
            return ECORE_CALLBACK_RENEW;
        },
        &seen);
    bool ok = run_until([&] { return seen >= frames; }, limit_s);
    ecore_animator_del(tick);
    bool ran = false;
    Ecore_Job *job = ecore_job_add([](void *data) { *static_cast<bool *>(data) = true; }, &ran);
    ok = run_until([&] { return ran; }, limit_s) && ok;
    if (!ran) ecore_job_del(job);
    ecore_main_loop_iterate();
    return ok;
}

}  // namespace orvane::test
