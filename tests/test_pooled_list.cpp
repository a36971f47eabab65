// The pooled list on a list page of the window: the knob walks its entries
// one by one and stops at both ends with the focused row in view, the click
// chooses the focused entry, the rows follow the entries when they change,
// the list costs the same whatever the number of entries, and nothing of it
// runs after it is gone.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "heap_count.h"
#include "ui/pooled_list.h"
#include "ui/row_marquee.h"
#include "ui/ui_input.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// The page's own entries and what the list asked of them.
struct entries {
    std::vector<std::string> labels;
    std::vector<size_t> chosen;
    std::vector<size_t> focused;
    long asked = 0;   // every call of the list into the source
};

size_t _count(void *data)
{
    auto *e = static_cast<entries *>(data);
    e->asked++;
    return e->labels.size();
}

std::string _label(void *data, size_t index)
{
    auto *e = static_cast<entries *>(data);
    e->asked++;
    return e->labels.at(index);
}

const char *_icon(void *data, size_t index)
{
    static_cast<entries *>(data)->asked++;
    return index == 0 ? "user-home" : index % 2 ? "file" : "folder";
}

void _chosen(void *data, size_t index)
{
    auto *e = static_cast<entries *>(data);
    e->asked++;
    e->chosen.push_back(index);
}

void _focused(void *data, size_t index)
{
    auto *e = static_cast<entries *>(data);
    e->asked++;
    e->focused.push_back(index);
}

std::vector<std::string> numbered(size_t n, const char *stem = "entry")
{
    std::vector<std::string> out;
    out.reserve(n);
    out.push_back("Return");
    for (size_t i = 1; i < n; i++) out.push_back(std::string(stem) + " " + std::to_string(i));
    return out;
}

// The focused label's marquee at a quick pace (test_row_marquee checks the
// real one against the clock). Its wait leaves room to see the label still
// whole before the first step.
constexpr marquee_periods QUICK_MARQUEE{0.25, 0.02, 0.05};
// A check that a label no longer moves waits out the wait and a few steps.
constexpr double MARQUEE_QUIET_WINDOW = QUICK_MARQUEE.wait + 4 * QUICK_MARQUEE.step;

struct PooledList : ::testing::Test {
    TestWindow w;
    Evas_Object *knob = nullptr;
    Evas_Object *page = nullptr;
    Evas_Object *list = nullptr;
    entries e;

    void SetUp() override
    {
        knob = input_catcher_add(w.win);
        window_focus_in(w.win);
        ui_settle(0);
    }
    void TearDown() override
    {
        if (page) evas_object_del(page);
        evas_object_del(knob);
        ui_settle(0);
    }

    // A list page as the program lays it out: a title, the list, a rule
    // and a footer.
    void open(size_t n)
    {
        e.labels = numbered(n);
        build();
    }
    void build()
    {
        page = elm_box_add(w.win);
        evas_object_size_hint_weight_set(page, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(w.win, page);
        Evas_Object *title = elm_label_add(page);
        elm_object_style_set(title, "title");
        elm_object_text_set(title, "Title");
        evas_object_show(title);
        elm_box_pack_end(page, title);
        list = pooled_list_add(page, {_count, _label, _icon, _chosen, _focused, &e});
        ASSERT_NE(list, nullptr);
        elm_box_pack_end(page, list);
        Evas_Object *rule = elm_separator_add(page);
        elm_separator_horizontal_set(rule, EINA_TRUE);
        evas_object_show(rule);
        elm_box_pack_end(page, rule);
        Evas_Object *footer = elm_label_add(page);
        elm_object_text_set(footer, "footer");
        evas_object_show(footer);
        elm_box_pack_end(page, footer);
        evas_object_show(page);
        // The knob catcher lies over everything, as start-up lays it.
        evas_object_raise(knob);
        pooled_list_focus_take(list);
        ASSERT_TRUE(ui_settle());
    }
    // One knob step, and what it set off (the posted knob event, the jobs
    // it queued) handled.
    void wheel(int z)
    {
        feed_wheel(w.win, z);
        ASSERT_TRUE(ui_settle(0));
    }
    size_t focus() const { return pooled_list_focus_get(list); }
    size_t top() const { return pooled_list_top_get(list); }

    // What the window shows: every row the entry it stands for, the focus
    // on the focused entry's row, and that row inside the list.
    void expect_consistent(const char *where)
    {
        SCOPED_TRACE(where);
        size_t shown = pooled_list_rows_shown(list);
        ASSERT_GE(shown, 1u);
        ASSERT_LE(top() + shown, e.labels.size());
        ASSERT_GE(focus(), top());
        ASSERT_LT(focus(), top() + shown);
        for (size_t i = 0; i < shown; i++)
            EXPECT_EQ(text_of(pooled_list_row_get(list, i)), e.labels[top() + i]) << "row " << i;
        Evas_Object *row = pooled_list_row_get(list, focus() - top());
        EXPECT_EQ(elm_object_focused_object_get(w.win), row);
        Evas_Coord lx, ly, lw, lh, rx, ry, rw, rh;
        evas_object_geometry_get(list, &lx, &ly, &lw, &lh);
        evas_object_geometry_get(row, &rx, &ry, &rw, &rh);
        EXPECT_GT(rh, 0);
        EXPECT_GE(ry, ly);
        EXPECT_LE(ry + rh, ly + lh);
        // With entries out of sight, a bar at the right tells where the
        // rows lie among them: as long as their share, from the top to the
        // bottom of the list as they go from the first entry to the last;
        // the rows leave it room.
        Evas_Object *bar = pooled_list_bar_get(list);
        size_t count = e.labels.size();
        ASSERT_EQ(bar != nullptr, count > shown);
        if (!bar) {
            EXPECT_EQ(rw, lw);
            return;
        }
        Evas_Coord bx, by, bw, bh;
        evas_object_geometry_get(bar, &bx, &by, &bw, &bh);
        EXPECT_TRUE(evas_object_visible_get(bar));
        EXPECT_EQ(bx + bw, lx + lw);
        EXPECT_LE(rx + rw, bx - 1) << "a gap between the rows and the bar";
        EXPECT_NEAR(bh, std::max<double>(3, double(lh) * shown / count), 1.0);
        EXPECT_NEAR(by - ly, double(lh - bh) * top() / (count - shown), 1.0);
    }
};

}  // namespace

// As many rows as the list's height shows, never one per entry; each detent
// moves the focus exactly one entry, the rows follow, and the walk stops
// at both ends instead of wrapping.
TEST_F(PooledList, KnobWalksEntryByEntryAndStopsAtBothEnds)
{
    open(100);
    size_t shown = pooled_list_rows_shown(list);
    EXPECT_GE(shown, 3u);
    EXPECT_LE(shown, 5u) << "rows of a 64 pixel window";
    EXPECT_EQ(focus(), 0u);
    expect_consistent("opened");
    wheel(-1);
    EXPECT_EQ(focus(), 0u) << "no step above the first entry";
    expect_consistent("above the first");
    for (size_t step = 1; step <= 102; step++) {
        wheel(1);
        ASSERT_EQ(focus(), std::min<size_t>(step, 99)) << "after step " << step;
        expect_consistent("walking down");
        ASSERT_FALSE(HasFailure()) << "after step " << step;
    }
    EXPECT_EQ(top(), 100 - shown) << "the last row shows the last entry";
    EXPECT_EQ(pooled_list_rows_shown(list), shown);
    for (size_t step = 1; step <= 101; step++) {
        wheel(-1);
        ASSERT_EQ(focus(), step <= 99 ? 99 - step : 0) << "after step " << step;
        expect_consistent("walking up");
        ASSERT_FALSE(HasFailure()) << "after step " << step;
    }
    EXPECT_EQ(top(), 0u);
    // Every entry the focus met was told, once a step.
    ASSERT_EQ(e.focused.size(), 99u * 2);
    EXPECT_EQ(e.focused.front(), 1u);
    EXPECT_EQ(e.focused[98], 99u);
    EXPECT_EQ(e.focused.back(), 0u);
}

// A list shorter than its height has a row per entry and walks the same.
TEST_F(PooledList, ShortListHasARowPerEntry)
{
    for (size_t n : {1u, 2u, 3u}) {
        SCOPED_TRACE(n);
        open(n);
        EXPECT_EQ(pooled_list_rows_shown(list), n);
        for (size_t i = 0; i < n + 2; i++) wheel(1);
        EXPECT_EQ(focus(), n - 1);
        expect_consistent("at the end");
        evas_object_del(page);
        page = nullptr;
        ASSERT_TRUE(ui_settle(0));
    }
}

// The click chooses the entry under the focus, wherever the list stands.
TEST_F(PooledList, ClickChoosesTheFocusedEntry)
{
    open(60);
    for (size_t target : {0u, 1u, 4u, 33u, 59u, 20u}) {
        SCOPED_TRACE(target);
        for (int i = 0; i < 100 && focus() < target; i++) wheel(1);
        for (int i = 0; i < 100 && focus() > target; i++) wheel(-1);
        ASSERT_EQ(focus(), target);
        e.chosen.clear();
        feed_key(w.win, "Return");
        ASSERT_TRUE(run_until([&] { return !e.chosen.empty(); }, 2.0)) << "the click chooses";
        ASSERT_TRUE(ui_settle(0));
        EXPECT_EQ(e.chosen, std::vector<size_t>{target});
    }
}

// The entries change under the list (a new order, fewer or more of them):
// the rows show the new entries, the focus goes where the owner says,
// onto the last entry when that is past the end.
TEST_F(PooledList, RowsFollowTheEntriesWhenTheyChange)
{
    open(40);
    for (int i = 0; i < 25; i++) wheel(1);
    ASSERT_EQ(focus(), 25u);
    struct change {
        const char *name;
        size_t count;
        const char *stem;
        size_t focus_asked;
        size_t focus_then;
    } changes[] = {
        {"other names, same focus", 40, "other", 25, 25},
        {"fewer, focus past the end", 3, "few", 10, 2},
        {"more, focus on the last", 500, "many", 499, 499},
        {"more still, focus on the first", 700, "more", 0, 0},
        {"one only", 1, "one", 0, 0},
    };
    for (const change &c : changes) {
        SCOPED_TRACE(c.name);
        e.labels = numbered(c.count, c.stem);
        e.focused.clear();
        pooled_list_reload(list, c.focus_asked);
        ASSERT_TRUE(ui_settle());
        EXPECT_EQ(focus(), c.focus_then);
        EXPECT_EQ(e.focused, std::vector<size_t>{c.focus_then}) << "the owner is told where the focus is";
        expect_consistent("reloaded");
        wheel(1);
        EXPECT_EQ(focus(), std::min(c.focus_then + 1, c.count - 1));
        expect_consistent("a step after");
        wheel(-1);
    }
}

// The focused entry's long label moves through its row; a step away shows
// it whole again, and the new row's short label stays.
TEST_F(PooledList, LongFocusedLabelMovesThroughItsRow)
{
    e.labels = {"Return", "a_very_long_label_that_cannot_fit_in_one_row.gcode", "short"};
    build();
    pooled_list_marquee_periods_set(list, QUICK_MARQUEE);
    wheel(1);
    Evas_Object *row = pooled_list_row_get(list, 1);
    const std::string whole = e.labels[1];
    run_for(QUICK_MARQUEE.wait - 0.15);
    EXPECT_EQ(text_of(row), whole) << "waits first";
    ASSERT_TRUE(run_until([&] { return text_of(row) != whole; }, 1.0));
    EXPECT_EQ(text_of(row), whole.substr(1));
    ASSERT_TRUE(run_until([&] { return text_of(row) == whole.substr(2); }, 1.0)) << "and on, a character a step";
    wheel(1);
    EXPECT_EQ(text_of(row), whole) << "whole again once the focus left";
    run_for(MARQUEE_QUIET_WINDOW);
    EXPECT_EQ(text_of(row), whole);
    EXPECT_EQ(text_of(pooled_list_row_get(list, 2)), "short");
}

// Deleted with a label moving and the knob turning: no timer or handler of
// the list is left to call into the page's entries.
TEST_F(PooledList, NothingRunsAfterTheListIsGone)
{
    e.labels = {"Return", "a_very_long_label_that_cannot_fit_in_one_row.gcode", "short"};
    build();
    pooled_list_marquee_periods_set(list, QUICK_MARQUEE);
    wheel(1);
    ASSERT_TRUE(run_until([&] { return text_of(pooled_list_row_get(list, 1)) != e.labels[1]; }, 2.0))
        << "the label moves";
    evas_object_del(page);
    page = list = nullptr;
    long asked = e.asked;
    for (int i = 0; i < 5; i++) wheel(i % 2 ? 1 : -1);
    run_for(MARQUEE_QUIET_WINDOW);
    EXPECT_EQ(e.asked, asked);
}

// The list's memory is its rows: ten times the entries cost it nothing
// more (the entries themselves are the page's, made before).
TEST_F(PooledList, MemoryDoesNotGrowWithTheEntries)
{
    if (heap_count().own < 0) GTEST_SKIP() << "the heap is not counted in this build";
    // The heap once the toolkit's work under way has ended: the same over
    // three frames in a row (a focus move's animation allocates while it
    // runs).
    auto heap_at_rest = [&] {
        long long last = heap_count().all;
        int same = 0;
        for (int frames = 0; frames < 100 && same < 3; frames++) {
            EXPECT_TRUE(ui_settle(1));
            long long now = heap_count().all;
            same = now == last ? same + 1 : 0;
            last = now;
        }
        EXPECT_EQ(same, 3) << "the heap came to rest";
        return last;
    };
    auto added = [&](size_t n) {
        e.labels = numbered(n);
        e.focused.clear();
        long long before = heap_at_rest();
        build();
        // Each step drawn before the next, as a hand turns the knob.
        for (int i = 0; i < 8; i++) {
            wheel(1);
            EXPECT_TRUE(ui_settle(1));
        }
        long long open = heap_at_rest() - before;
        evas_object_del(page);
        page = list = nullptr;
        return open;
    };
    added(10);   // the toolkit's caches grow once
    long long small = added(1000), large = added(10000), larger = added(100000);
    RecordProperty("bytes_1000", std::to_string(small));
    RecordProperty("bytes_10000", std::to_string(large));
    RecordProperty("bytes_100000", std::to_string(larger));
    printf("heap the list added: %lld bytes at 1,000 entries, %lld at 10,000, %lld at 100,000\n", small, large,
           larger);
    EXPECT_LT(large - small, 16 * 1024);
    EXPECT_LT(larger - small, 16 * 1024);
}
