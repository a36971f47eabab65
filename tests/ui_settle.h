// Waits for the toolkit's queued work, not for a clock.
#pragma once

#include <cstring>
#include <vector>

#include <Ecore.h>
#include <Ecore_Evas.h>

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

// Iterates the main loop until the window's pixels stay the same over two
// frames in a row (a scroller that follows the focus has come to rest), or
// limit_s passes; true when still.
inline bool ui_still(Evas_Object *win, double limit_s = 2.0)
{
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas_object_evas_get(win));
    int w = 0, h = 0;
    ecore_evas_geometry_get(ee, nullptr, nullptr, &w, &h);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    std::vector<unsigned char> last;
    int same = 0;
    double end = ecore_time_get() + limit_s;
    while (ecore_time_get() < end) {
        if (!ui_settle(1, limit_s)) return false;
        const void *pixels = ecore_evas_buffer_pixels_get(ee);
        if (!pixels) return false;
        if (last.size() == bytes && memcmp(last.data(), pixels, bytes) == 0) {
            if (++same >= 2) return true;
        } else {
            same = 0;
            last.assign(static_cast<const unsigned char *>(pixels), static_cast<const unsigned char *>(pixels) + bytes);
        }
    }
    return false;
}

}  // namespace orvane::test
