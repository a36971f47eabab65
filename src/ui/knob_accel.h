// Knob acceleration for dials: the faster the knob turns, the bigger each
// step. A pure computation over the times of the last detents, so that it
// can be checked against a table of timings.
#pragma once

namespace orvane {

// The detents of one turn: their times (seconds of a monotonic clock, the
// newest last) and their direction.
struct knob_accel {
    double times[4];
    int count;
    int direction;   // +1, -1; 0 before the first detent
};

// Detents per second over the last three intervals from which a dial
// moves ten steps a detent, and a hundred.
constexpr double KNOB_ACCEL_RATE_10 = 30.0;
constexpr double KNOB_ACCEL_RATE_100 = 80.0;

// Records a detent at now turning direction (+1 or -1) and returns how many
// steps it moves: 1 when slow, 10 or 100 when fast. Four quick detents in a
// row are needed before a step grows; a reversal, or one interval slower
// than 1/KNOB_ACCEL_RATE_10, starts again at one step.
int knob_accel_detent(knob_accel *accel, double now, int direction);

// The change of one detent of multiplier steps on a dial from min to max:
// never more than a tenth of the range (in whole steps, at least one), so
// that a flick crosses the range in ten detents, not two.
double knob_accel_change(double step, double min, double max, int multiplier);

}  // namespace orvane
