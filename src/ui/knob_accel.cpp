/*
 * Turns the spacing of knob detents into a number of steps, then limits the resulting change by
 * the dial's range; accel carries the last four times at most from call to call.
 */
#include "ui/knob_accel.h"

#include <cmath>

namespace orvane {

int knob_accel_detent(knob_accel *accel, double now, int direction)
{
    if (!accel) return 1;
    int n = accel->count;
    bool same_turn = n > 0 && direction == accel->direction && now >= accel->times[n - 1] &&
                     now - accel->times[n - 1] <= 1.0 / KNOB_ACCEL_RATE_10;
    if (!same_turn) {
        accel->times[0] = now;
        accel->count = 1;
        accel->direction = direction;
        return 1;
    }
    if (n == 4) {
        for (int i = 0; i < 3; i++) accel->times[i] = accel->times[i + 1];
        n = 3;
    }
    accel->times[n] = now;
    accel->count = n + 1;
    if (accel->count < 4) return 1;
    double span = accel->times[3] - accel->times[0];
    // Four times span three intervals: 30 ms apart gives 3 / 0.09, about 33 a second, so 10 steps.
    // A zero span counts as fastest.
    double rate = span > 0 ? 3.0 / span : KNOB_ACCEL_RATE_100;
    if (rate >= KNOB_ACCEL_RATE_100) return 100;
    if (rate >= KNOB_ACCEL_RATE_10) return 10;
    return 1;
}

double knob_accel_change(double step, double min, double max, int multiplier)
{
    if (multiplier <= 1 || step <= 0) return step;
    // Whole steps in a tenth of the range (a little slack for 0.1 steps).
    double tenth = std::floor((max - min) / 10.0 / step + 1e-9);
    // Range 0 to 50, step 1, multiplier 10: tenth is 5, so the detent moves 5.
    double steps = std::fmin(static_cast<double>(multiplier), std::fmax(1.0, tenth));
    return steps * step;
}

}  // namespace orvane
