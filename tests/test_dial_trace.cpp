// The trace of the last minute on a heating dial, read back from the
// pixels of the real dial page: series of current values answered by the
// fake printer one per metadata request, as the page's refresh asks for
// them, and the shape the page draws of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_printer.h"
#include "core/record_watch.h"
#include "harness.h"
#include "knob_page_fixture.h"
#include "printer/metadata.h"
#include "printer_fixture.h"
#include "screens/menus/dials.h"
#include "ui/dial_trace.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

constexpr uint32_t WHITE = 0xffffffffu;
constexpr uint32_t BLACK = 0xff000000u;

// The trace's pixels as booleans (lit), w x h.
struct bitmap {
    int w = 0, h = 0;
    std::vector<bool> lit;
    bool at(int x, int y) const { return lit[static_cast<size_t>(y) * w + x]; }
};

class DialTrace : public PrinterBus, public KnobWindow {
protected:
    settings_dial_data saved_dials[PROC_PRINT + 1];
    std::vector<double> series;   // the current values still to answer
    size_t answered = 0;
    double target = 200;
    int answers_seen = 0;
    record_watch *answers = nullptr;

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved_dials), dials, sizeof saved_dials);
        PrinterBus::SetUp();
        for (int k = PROC_NONE; k <= PROC_PRINT; k++)
            if (dials[k].method_set) procedure_meta_set(&procedures[k], PROC_META_SLIDER, &dials[k]);
        // Every request gets the next value of the series; once they are
        // all out the printer answers with errors.
        fp->svc.overrides["getProcedureMetaData"] = [this](const Eldbus_Message *call) -> Eldbus_Message * {
            if (answered >= series.size())
                return eldbus_message_error_new(call, "org.freedesktop.DBus.Error.Failed", "quiet");
            Eldbus_Message *reply = eldbus_message_method_return_new(call);
            fake_printer_append_meta(eldbus_message_iter_get(reply),
                                     {{"target", fake_meta_value::dbl(target)},
                                      {"current", fake_meta_value::dbl(series[answered++])}});
            return reply;
        };
    }

    void TearDown() override
    {
        record_watch_del(answers);
        while (page_count() > 1) {
            ui_stack_pop(navi);
            ui_settle();
        }
        PrinterBus::TearDown();
        memcpy(static_cast<void *>(dials), saved_dials, sizeof saved_dials);
    }

    // Opens the hot-end dial and has the printer answer every value of s:
    // the page's own refresh asks too, so the values are answered in order
    // whoever asked. (Every handler of an answer has run once the loop
    // iteration that counted it here is over.)
    void feed(const std::vector<double> &s)
    {
        series = s;
        answered = 0;
        if (!answers)
            answers = record_watch_add(&dials[PROC_HOTEND_HEATUP_0],
                                       [](void *data) { static_cast<DialTrace *>(data)->answers_seen++; },
                                       this);
        answers_seen = 0;
        _but_hotend_heatup_0_cb(&state, nullptr, nullptr);
        while (answers_seen < static_cast<int>(series.size())) {
            int before = answers_seen;
            procedure_metadata_key_get(PROC_HOTEND_HEATUP_0);
            ASSERT_TRUE(run_until([&] { return answers_seen > before; }, 3.0)) << answers_seen;
        }
    }

    Evas_Object *trace_object()
    {
        for (Evas_Object *o : find_widgets(top_content(), nullptr))
            if (evas_object_data_get(o, "dial_trace")) return o;
        return nullptr;
    }

    bitmap trace_pixels()
    {
        bitmap b;
        Evas_Object *t = trace_object();
        if (!t) return b;
        evas_object_image_size_get(t, &b.w, &b.h);
        auto *data = static_cast<const uint32_t *>(evas_object_image_data_get(t, EINA_FALSE));
        int stride = evas_object_image_stride_get(t) / 4;
        if (!data) return b;
        for (int y = 0; y < b.h; y++)
            for (int x = 0; x < b.w; x++) b.lit.push_back(data[y * stride + x] == WHITE);
        evas_object_image_data_set(t, const_cast<uint32_t *>(data));
        return b;
    }

    // The whole window as the buffer engine drew it: every pixel black or
    // white, 128 x 64.
    void expect_one_bit_window()
    {
        Ecore_Evas *ee = ecore_evas_ecore_evas_get(w.evas());
        ecore_evas_manual_render(ee);
        int ww = 0, wh = 0;
        ecore_evas_geometry_get(ee, nullptr, nullptr, &ww, &wh);
        EXPECT_EQ(ww, 128);
        EXPECT_EQ(wh, 64);
        auto *px = static_cast<const uint32_t *>(ecore_evas_buffer_pixels_get(ee));
        ASSERT_NE(px, nullptr);
        int grey = 0;
        for (int i = 0; i < ww * wh; i++) grey += (px[i] | 0xff000000u) != WHITE && (px[i] | 0xff000000u) != BLACK;
        EXPECT_EQ(grey, 0);
    }

    static int target_row(const bitmap &b)
    {
        // Dotted: every other pixel from the right edge, across the width.
        for (int y = 0; y < b.h; y++) {
            int dots = 0;
            for (int x = b.w - 1; x >= 0; x -= 2) dots += b.at(x, y);
            if (dots >= (b.w + 1) / 2 - 2) return y;
        }
        return -1;
    }

    // The rows of column x lit by the trace, the target's dot left out.
    static std::vector<int> trace_rows(const bitmap &b, int x, int ty)
    {
        std::vector<int> rows;
        bool dot_column = (b.w - 1 - x) % 2 == 0;
        for (int y = 0; y < b.h; y++)
            if (b.at(x, y) && !(y == ty && dot_column)) rows.push_back(y);
        return rows;
    }

    // trace_rows, where a column with nothing but the target's dot holds a
    // sample on the target's row (a trace that reads only columns with
    // samples).
    static std::vector<int> sample_rows(const bitmap &b, int x, int ty)
    {
        std::vector<int> rows = trace_rows(b, x, ty);
        if (rows.empty() && ty >= 0 && b.at(x, ty)) rows.push_back(ty);
        return rows;
    }
};

}  // namespace

// A rising series longer than a minute: one column per sample, the newest
// in the last column, each higher than the one before, joined into a line
// from the bottom to the top; what lies beyond the minute is gone; the
// target dotted across the top.
TEST_F(DialTrace, RisingSeriesNewestAtTheRight)
{
    std::vector<double> s;
    for (int i = 0; i < DIAL_TRACE_SAMPLES + 10; i++) s.push_back(30 + i * 1.4);
    target = 200;
    feed(s);
    bitmap b = trace_pixels();
    ASSERT_GT(b.w, 100);
    ASSERT_GE(b.h, 8);
    int ty = target_row(b);
    ASSERT_GE(ty, 0) << "no dotted target";
    EXPECT_LE(ty, b.h / 4) << "the target 200 lies near the top of 30..212";
    int shown = std::min(b.w, DIAL_TRACE_SAMPLES);
    int prev_top = b.h;
    for (int x = b.w - shown; x < b.w; x++) {
        SCOPED_TRACE(x);
        std::vector<int> rows = sample_rows(b, x, ty);
        ASSERT_FALSE(rows.empty());
        EXPECT_LE(rows.front(), prev_top) << "rising: never lower than the column before";
        prev_top = rows.front();
    }
    for (int x = 0; x < b.w - shown; x++) EXPECT_TRUE(trace_rows(b, x, ty).empty()) << x;
    // The oldest sample shown (30 + 10 * 1.4) near the bottom, the newest
    // (210.6) near the top, each a margin from the frame.
    EXPECT_GE(sample_rows(b, b.w - shown, ty).back(), b.h - 3);
    EXPECT_LE(sample_rows(b, b.w - 1, ty).front(), 2);
    EXPECT_LT(sample_rows(b, b.w - 1, ty).back(), sample_rows(b, b.w - shown, ty).front());
    expect_one_bit_window();
}

// A value settled at the target with noise of a few tenths: one row for
// all of it (the scale is at least ten degrees tall), on the target's row.
TEST_F(DialTrace, SettledSeriesIsFlatOnTheTarget)
{
    std::vector<double> s;
    for (int i = 0; i < 40; i++) s.push_back(200 + (i % 2 ? 0.3 : -0.3));
    target = 200;
    feed(s);
    bitmap b = trace_pixels();
    int ty = target_row(b);
    ASSERT_GE(ty, 0);
    std::vector<int> used;
    for (int x = b.w - 40; x < b.w; x++) {
        std::vector<int> rows = sample_rows(b, x, ty);
        ASSERT_FALSE(rows.empty()) << x;
        used.insert(used.end(), rows.begin(), rows.end());
    }
    for (int x = b.w - 40; x < b.w; x += 2) {
        // On the columns between the dots the trace covers the target row.
        if ((b.w - 1 - x) % 2) {
            EXPECT_TRUE(b.at(x, ty)) << x;
        }
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    EXPECT_LE(used.size(), 2u) << "noise of 0.6 degrees stays within a row or two";
    EXPECT_LE(std::abs(used.front() - ty), 1);
    for (int x = 0; x < b.w - 40; x++) EXPECT_TRUE(trace_rows(b, x, ty).empty()) << x;
    expect_one_bit_window();

}

// Oscillating around the target: the trace goes above and below the
// target's row in turn, as far each way. Then the printer stops answering.
TEST_F(DialTrace, OscillatingSeriesCrossesTheTarget)
{
    std::vector<double> s;
    for (int i = 0; i < 48; i++) s.push_back(i % 8 < 4 ? 208 : 192);   // a square wave of +-8
    target = 200;
    feed(s);
    bitmap b = trace_pixels();
    int ty = target_row(b);
    ASSERT_GE(ty, 0);
    ASSERT_GT(ty, 1);
    ASSERT_LT(ty, b.h - 2);
    int above = -1, below = -1;
    for (int i = 0; i < 48; i++) {
        int x = b.w - 48 + i;
        std::vector<int> rows = sample_rows(b, x, ty);
        ASSERT_FALSE(rows.empty()) << x;
        bool high = i % 8 < 4;
        bool edge = i % 4 == 0 && i > 0;   // the column that joins the two levels
        if (edge) {
            EXPECT_LT(rows.front(), ty) << x;
            EXPECT_GT(rows.back(), ty) << x;
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << x;
        if (high) {
            EXPECT_LT(rows[0], ty) << x;
            if (above < 0) above = rows[0];
            EXPECT_EQ(rows[0], above) << x;
        } else {
            EXPECT_GT(rows[0], ty) << x;
            if (below < 0) below = rows[0];
            EXPECT_EQ(rows[0], below) << x;
        }
    }
    EXPECT_LE(std::abs((ty - above) - (below - ty)), 1) << "as far above as below";
    expect_one_bit_window();

    // The printer stops answering: a gap for every refresh without an
    // answer comes in at the right and the samples move left. (The reason
    // shown above the trace may take a second line: the trace is drawn
    // again at its new height.)
    auto sample_columns = [&](const bitmap &m) {
        int t = target_row(m);
        std::vector<int> cols;
        for (int x = 0; x < m.w; x++)
            if (!trace_rows(m, x, t).empty()) cols.push_back(x);
        return cols;
    };
    std::vector<int> before = sample_columns(b);
    ASSERT_EQ(before.size(), 48u);
    ASSERT_TRUE(run_until([&] {
        bitmap m = trace_pixels();
        std::vector<int> cols = sample_columns(m);
        return m.w == b.w && !cols.empty() && cols.back() < b.w - 1;
    }, 3.0));
    std::vector<int> after = sample_columns(trace_pixels());
    ASSERT_EQ(after.size(), 48u);
    int moved = before.back() - after.back();
    EXPECT_GE(moved, 1);
    for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(after[i], before[i] - moved) << i;
    EXPECT_NE(legend_reading(top_content(), "No answer from the printer"), nullptr);
}

// Values that are no temperature (NaN, infinity, outside the dial's 0..300)
// leave a gap: nothing drawn in their column, the next sample stands alone
// (no line to or from them), and they do not stretch the scale.
TEST_F(DialTrace, BadValuesLeaveGaps)
{
    std::vector<double> s;
    std::vector<bool> bad;
    const double wild[] = {NAN, INFINITY, -INFINITY, 450, -20, 1e300};
    for (int i = 0; i < 60; i++) {
        bool is_bad = i % 10 == 5;
        s.push_back(is_bad ? wild[i / 10] : 150 + i * 0.8);
        bad.push_back(is_bad);
    }
    target = 200;
    feed(s);
    bitmap b = trace_pixels();
    int ty = target_row(b);
    ASSERT_GE(ty, 0);
    int top = b.h, bottom = -1;
    for (int i = 0; i < 60; i++) {
        int x = b.w - 60 + i;
        SCOPED_TRACE(x);
        std::vector<int> rows = trace_rows(b, x, ty);
        if (bad[i]) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_FALSE(rows.empty());
        if (i > 0 && bad[i - 1]) {
            EXPECT_EQ(rows.size(), 1u) << "stands alone after a gap";
        }
        top = std::min(top, rows.front());
        bottom = std::max(bottom, rows.back());
    }
    // 150..197 (and the target 200 above) over the height, as without the
    // wild values.
    EXPECT_LE(top, 3);
    EXPECT_GE(bottom, b.h - 2);
    expect_one_bit_window();
}

// The legend names the two figures under the value, and the legend and
// the trace keep a pixel from the window's edges and from the rule.
TEST_F(DialTrace, LegendAndTraceWithinTheMargins)
{
    std::vector<double> s;
    for (int i = 0; i < 20; i++) s.push_back(100 + i);
    feed(s);
    Evas_Object *legend = legend_reading(top_content(), "set | now");
    ASSERT_NE(legend, nullptr);
    Evas_Object *t = trace_object();
    ASSERT_NE(t, nullptr);
    auto sliders = find_widgets(top_content(), "Elm_Slider");
    ASSERT_FALSE(sliders.empty());
    Evas_Object *end = elm_object_part_content_get(sliders.front(), "end");
    // Laid out now, not at a render a busy machine may not have reached.
    evas_smart_objects_calculate(evas_object_evas_get(end));
    int ex, ey, ew, eh, lx, ly, lw, lh, tx, ty, tw, th;
    evas_object_geometry_get(end, &ex, &ey, &ew, &eh);
    evas_object_geometry_get(legend, &lx, &ly, &lw, &lh);
    evas_object_geometry_get(t, &tx, &ty, &tw, &th);
    EXPECT_GE(ly, ey + eh) << "the legend under the value texts";
    EXPECT_GE(ty, ly + lh) << "the trace under the legend";
    EXPECT_GE(lx, 1);
    EXPECT_LE(lx + lw, 127);
    EXPECT_GE(tx, 1);
    EXPECT_LE(tx + tw, 127);
    auto rules = find_widgets(top_content(), "Elm_Separator");
    ASSERT_FALSE(rules.empty());
    int sx, sy, sw, sh;
    evas_object_geometry_get(rules.front(), &sx, &sy, &sw, &sh);
    EXPECT_LE(ty + th, sy - 1) << "a blank row above the rule";
    EXPECT_GE(th, 8);
}
