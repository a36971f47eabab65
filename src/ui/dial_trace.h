// The last minute of a heating dial as a one-bit line: one sample per
// answer of the printer, the newest at the right, the target dotted across.
// One image object, drawn by the program, redrawn only when a sample comes.
#pragma once

#include <cstdint>
#include <span>

#include <Elementary.h>

namespace orvane {

// 60 s of samples at the dial's refresh of 0.5 s.
constexpr int DIAL_TRACE_SAMPLES = 120;
// The vertical scale spans at least this much, so that noise of a degree
// does not look like a storm.
constexpr double DIAL_TRACE_MIN_SPAN = 10.0;

// The samples of one trace, oldest first once read out; NaN is a gap.
struct dial_trace_ring {
    double v[DIAL_TRACE_SAMPLES];
    int count = 0;   // how many are held (up to DIAL_TRACE_SAMPLES)
    int next = 0;    // where the next one goes
};

void dial_trace_ring_push(dial_trace_ring *ring, double sample);
// The i-th held sample, 0 the oldest.
double dial_trace_ring_at(const dial_trace_ring *ring, int i);

// The rows lo..hi (values) the trace of ring and target spans: their
// extremes with a margin, at least DIAL_TRACE_MIN_SPAN tall. False when
// there is nothing to draw (no finite sample, no target).
bool dial_trace_scale(const dial_trace_ring *ring, double target, double *lo, double *hi);

// Draws ring and target (NaN: none) into pixels, w x h ARGB words of which
// a row is stride words: white on black, nothing grey.
void dial_trace_render(std::span<uint32_t> pixels, int w, int h, int stride,
                       const dial_trace_ring *ring, double target);

// The trace's image object on parent's canvas, with its ring; both end
// with the object. It draws itself at whatever size it is laid out.
Evas_Object *dial_trace_add(Evas_Object *parent);
// Adds a sample (NaN: a gap) and draws the trace again with target.
void dial_trace_push(Evas_Object *trace, double sample, double target);

}  // namespace orvane
