// The setting dials against the fake printer service: the record tables,
// the menu-row callbacks, and what the dial and knob-move pages send on
// fed wheel events through the knob catcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/dial.h"
#include "ui/knob_handlers.h"
#include "fake_printer.h"
#include "harness.h"
#include "knob_page_fixture.h"
#include "screens/menus/dials.h"
#include "printer/metadata.h"
#include "printer/requests.h"
#include "printer_fixture.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {


// The settings table of the printer's dials (labels, steps, limits,
// formats, units). The conformance checks below restate it row by row, so
// that a figure changed in the code is a deliberate change.
struct SliderRow {
    // Both the index into dials and the value the record's own proc_key must hold, so a record
    // placed under a wrong key fails even when its texts and limits are right.
    procedure_key key;
    const char *label;
    double step, min, max;
    const char *format, *format_end, *unit;
};

// Limits and steps are compared exactly, without a tolerance, so a changed limit in the program's
// table needs the same change here. The knob-move, empty and LED records differ in shape and have
// their own test below.
const SliderRow slider_rows[] = {
    {PROC_BED_HEATUP, "Buildplate temperature", 1, 0, 60, "%1.0f", " | %1.0f%s", " °C"},
    {PROC_HOTEND_HEATUP_0, "Hotend 1 temperature", 1, 0, 300, "%1.0f", " | %1.0f%s", " °C"},
    {PROC_HOTEND_HEATUP_1, "Hotend 2 temperature", 1, 0, 300, "%1.0f", " | %1.0f%s", " °C"},
    {PROC_PRINT_SPEED, "Print speed", 15, 10, 1000, "%1.0f", " | %1.0f%s", "%"},
    {PROC_FAN_SPEED, "Fan speed", 1, 0, 100, "%1.0f", " | %1.0f%s", "%"},
    {PROC_FLOW_RATE, "Material flow rate", 1, 0, 100, "%1.0f", " | %1.0f%s", "%"},
    {PROC_RETRACTION_LENGTH, "Retraction length", 0.1, 3, 20, "%1.1f", " | %1.1f%s", " mm"},
    {PROC_RETRACTION_SPEED, "Retraction speed", 1, 1, 150, "%1.0f", " | %1.0f%s", " mm / s"},
    {PROC_RETRACTION_ZHOP, "Retraction Z-hop", 0.1, 0, 10, "%1.1f", " | %1.1f%s", " mm"},
    {PROC_JERK_XY, "X/Y jerk", 1, 0, 100, "%1.0f", " | %1.0f%s", " mm"},
    {PROC_JERK_Z, "Z jerk", 1, 0, 100, "%1.0f", " | %1.0f%s", " mm"},
    {PROC_CURRENT_XY, "X/Y axis current", 1, 0, 100, "%1.0f", " | %1.0f%s", " mA"},
    {PROC_CURRENT_Z, "Z axis current", 1, 0, 100, "%1.0f", " | %1.0f%s", " mA"},
    {PROC_CURRENT_E, "Extruder current", 1, 0, 100, "%1.0f", " | %1.0f%s", " mA"},
};

// Building a std::string from a null pointer is undefined, so null becomes a visible word. That
// also keeps a null text apart from an empty one: the knob-move records must hold "" and would
// fail with "(null)".
std::string str(const char *s)
{
    return s ? s : "(null)";
}

// A window with the knob catcher and the registry on the fake printer; the
// dial records are bound as start-up binds them, and restored afterwards.
class SettingDials : public PrinterBus, public KnobWindow {
protected:
    // Room for the records from index 0 through PROC_PRINT. The copies in SetUp and TearDown take
    // their length from this array, so a procedure key added after PROC_PRINT would be neither
    // saved nor restored until this bound grows.
    settings_dial_data saved_dials[PROC_PRINT + 1];
    settings_dial_data saved_led[3];

    void SetUp() override
    {
        memcpy(static_cast<void *>(saved_dials), dials, sizeof saved_dials);
        saved_led[0] = dial_led_hue;
        saved_led[1] = dial_led_saturation;
        saved_led[2] = dial_led_brightness;
        PrinterBus::SetUp();
        short_dial_periods();
        for (int k = PROC_NONE; k <= PROC_PRINT; k++) {
            if (!dials[k].method_set) continue;
            bool knob_move = k == PROC_BED_MOVE || k == PROC_MATERIAL_MOVE_0 ||
                             k == PROC_MATERIAL_MOVE_1;
            procedure_meta_set(&procedures[k], knob_move ? PROC_META_SPINNER : PROC_META_SLIDER,
                               &dials[k]);
        }
    }

    void TearDown() override
    {
        // Pages first: their timers call into the registry.
        while (page_count() > 1) {
            ui_stack_pop(navi);
            ui_settle();
        }
        PrinterBus::TearDown();
        memcpy(static_cast<void *>(dials), saved_dials, sizeof saved_dials);
        dial_led_hue = saved_led[0];
        dial_led_saturation = saved_led[1];
        dial_led_brightness = saved_led[2];
    }

    // Argument texts of the startProcedure calls in the order they arrived, counted from the last
    // time a test cleared the call list.
    std::vector<std::string> starts()
    {
        std::vector<std::string> out;
        for (auto &c : fake_calls_of(fp->svc, "startProcedure")) out.push_back(c.args);
        return out;
    }

    size_t metadata_asks(const char *key)
    {
        size_t n = 0;
        std::string arg = std::string("s:\"") + key + "\"";
        // The whole argument text must match, quotes included, so HEATUP_HOTEND_0 is not counted
        // for HEATUP_HOTEND_1. The comparison adds 1 for a match and 0 otherwise.
        for (auto &c : fake_calls_of(fp->svc, "getProcedureMetaData")) n += c.args == arg;
        return n;
    }

    // Waits for at least n calls since the list was last cleared, and is false if they do not come
    // in time. Extra calls also satisfy it, so the tests compare the full list from starts()
    // afterwards.
    bool wait_starts(size_t n)
    {
        return run_until([&] { return fake_calls_of(fp->svc, "startProcedure").size() >= n; });
    }

    // Builds the text the fake records for a target call: target("JERK_Z", "9") gives s:"JERK_Z"
    // a{sv}:{"target":v:d:9}. The d is the D-Bus type code for a double, so a value sent as an
    // integer would not match.
    static std::string target(const char *key, const char *value)
    {
        return std::string("s:\"") + key + "\" a{sv}:{\"target\":v:d:" + value + "}";
    }

    // Looks at the top page only, at the moment of the call. With another page above the dial this
    // finds nothing or that page's slider, so a test that covers the dial keeps the pointer it got
    // before.
    Evas_Object *slider()
    {
        auto found = find_widgets(top_content(), "Elm_Slider");
        return found.empty() ? nullptr : found.front();
    }

    Evas_Object *end_label() { return elm_object_part_content_get(slider(), "end"); }

    Elm_Object_Item *open(Evas_Smart_Cb cb)
    {
        cb(&state, nullptr, nullptr);
        ui_settle();
        // A dial takes steps once the printer's first answer is in; a
        // knob-move page has no slider and no such wait.
        EXPECT_TRUE(bus_settle());
        run_until([&] { return text_of(slider(), "elm.units") != "waiting"; }, 2.0);
        return elm_naviframe_top_item_get(navi);
    }
};

}  // namespace

// Conformance check of the table: the slider rows.
TEST(DialTables, SliderRowsConformToTheSettingsTable)
{
    for (const SliderRow &r : slider_rows) {
        const settings_dial_data &d = dials[r.key];
        SCOPED_TRACE(r.label);
        EXPECT_EQ(str(d.label), r.label);
        EXPECT_EQ(d.help, nullptr);
        EXPECT_EQ(d.step, r.step);
        EXPECT_EQ(d.min, r.min);
        EXPECT_EQ(d.max, r.max);
        EXPECT_EQ(d.value, 0);
        EXPECT_EQ(d.value_end, 0);
        EXPECT_EQ(str(d.format), r.format);
        EXPECT_EQ(str(d.format_end), r.format_end);
        EXPECT_EQ(str(d.unit), r.unit);
        EXPECT_EQ(d.indicator_func, nullptr);
        EXPECT_EQ(d.free_func, nullptr);
        EXPECT_EQ(d.method_set, procedure_target_set);
        EXPECT_EQ(d.method_get, procedure_metadata_key_get);
        EXPECT_EQ(d.proc_key, r.key);
    }
}

// Conformance check of the table: the knob-move, empty and LED rows.
TEST(DialTables, KnobMoveEmptyAndLedRowsConformToTheSettingsTable)
{
    struct {
        procedure_key key;
        const char *label, *help;
        double min, max;
        bool has_get;
    } moves[] = {
        {PROC_BED_MOVE, "Moving buildplate", "Rotate the knob<br>CW to down<br>CCW to go up", 1, 1,
         true},
        {PROC_MATERIAL_MOVE_0, "Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract",
         nullptr, 0, 0, false},
        {PROC_MATERIAL_MOVE_1, "Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract",
         nullptr, 0, 0, false},
    };
    for (auto &m : moves) {
        const settings_dial_data &d = dials[m.key];
        SCOPED_TRACE(m.label);
        EXPECT_EQ(str(d.label), m.label);
        EXPECT_EQ(str(d.help), str(m.help));
        EXPECT_EQ(d.step, 1);
        EXPECT_EQ(d.min, m.min);
        EXPECT_EQ(d.max, m.max);
        EXPECT_EQ(str(d.format), "");
        EXPECT_EQ(str(d.format_end), "");
        EXPECT_EQ(str(d.unit), "");
        EXPECT_EQ(d.method_set, procedure_target_set);
        EXPECT_EQ(d.method_get, m.has_get ? procedure_metadata_key_get : nullptr);
        EXPECT_EQ(d.proc_key, m.key);
    }
    for (procedure_key k : {PROC_NONE, PROC_HOTEND_ACTIVE_SET, PROC_BED_LEVEL_AUTO, PROC_BED_RAISE,
                            PROC_BED_HOME, PROC_HEAD_HOME, PROC_PRINT}) {
        const settings_dial_data &d = dials[k];
        SCOPED_TRACE(k);
        EXPECT_TRUE(!d.label && !d.help && !d.format && !d.format_end && !d.unit);
        EXPECT_TRUE(d.step == 0 && d.min == 0 && d.max == 0 && d.value == 0 && d.value_end == 0);
        EXPECT_TRUE(!d.method_set && !d.method_get && d.proc_key == PROC_NONE);
    }
    struct {
        const settings_dial_data *d;
        const char *label;
        double value;
    } leds[] = {{&dial_led_hue, "Hue", 12.3},
                {&dial_led_saturation, "Saturation", 4.56},
                {&dial_led_brightness, "Brightness", 7.89}};
    for (auto &l : leds) {
        SCOPED_TRACE(l.label);
        EXPECT_EQ(str(l.d->label), l.label);
        EXPECT_EQ(l.d->value, l.value);
        EXPECT_EQ(l.d->value_end, 25);
        EXPECT_TRUE(l.d->step == 1 && l.d->min == 0 && l.d->max == 100);
        EXPECT_EQ(str(l.d->format), "%1.0f");
        EXPECT_EQ(str(l.d->format_end), " | %1.0f%s");
        EXPECT_EQ(str(l.d->unit), "%");
        EXPECT_TRUE(!l.d->method_set && !l.d->method_get && l.d->proc_key == PROC_NONE);
    }
}

// Every dial row: its debug line, its record on the page, its page state,
// which follows where the dial was opened from: from a print's page (TUNE)
// it belongs to the print, anywhere else it is a normal page.
TEST_F(SettingDials, DialRowsOpenTheirPages)
{
    struct {
        Evas_Smart_Cb cb;
        const char *line;
        settings_dial_data *record;
    } rows[] = {
        {_but_led_hue_cb, "Button led_hue pressed", &dial_led_hue},
        {_but_led_saturation_cb, "Button led_saturation pressed", &dial_led_saturation},
        {_but_led_brightness_cb, "Button led_brightness pressed", &dial_led_brightness},
        {_but_bed_heatup_cb, "Button bed temperature pressed", &dials[PROC_BED_HEATUP]},
        {_but_hotend_heatup_0_cb, "Button hotend 1 temperature pressed", &dials[PROC_HOTEND_HEATUP_0]},
        {_but_hotend_heatup_1_cb, "Button hotend 2 temperature pressed", &dials[PROC_HOTEND_HEATUP_1]},
        {_but_print_speed_cb, "Button print speed pressed", &dials[PROC_PRINT_SPEED]},
        {_but_fan_speed_cb, "Button fan speed pressed", &dials[PROC_FAN_SPEED]},
        {_but_flow_rate_cb, "Button material flow pressed", &dials[PROC_FLOW_RATE]},
        {_but_retraction_length_cb, "But retraction length", &dials[PROC_RETRACTION_LENGTH]},
        {_but_retraction_speed_cb, "But retraction speed", &dials[PROC_RETRACTION_SPEED]},
        {_but_retraction_zhop_cb, "But retraction zhop", &dials[PROC_RETRACTION_ZHOP]},
        {_but_jerk_xy_cb, "But jerk xy", &dials[PROC_JERK_XY]},
        {_but_jerk_z_cb, "But jerk z", &dials[PROC_JERK_Z]},
        {_but_current_xy_cb, "But current xy", &dials[PROC_CURRENT_XY]},
        {_but_current_z_cb, "But current z", &dials[PROC_CURRENT_Z]},
        {_but_current_e_cb, "But current e", &dials[PROC_CURRENT_E]},
    };
    for (navi_page_state from : {PAGE_NORMAL, PAGE_PRINTING}) {
        SCOPED_TRACE(from == PAGE_PRINTING ? "opened from a print page" : "opened from a menu");
        for (auto &r : rows) {
            SCOPED_TRACE(r.line);
            push_plain("opener", from);
            int pages = page_count();
            StdoutCapture out;
            r.cb(&state, nullptr, nullptr);
            EXPECT_EQ(out.text(), std::string(r.line) + "\n");
            EXPECT_EQ(page_count(), pages + 1);
            Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
            EXPECT_EQ(ui_stack_page_state_get(top), from);
            ASSERT_NE(slider(), nullptr);
            EXPECT_EQ(text_of(slider()), r.record->label);
            EXPECT_EQ(ui_dial_record(slider()), r.record);
        }
    }
}

TEST_F(SettingDials, StepsSendTargetAsDouble)
{
    dials[PROC_BED_HEATUP].value = 20;
    open(_but_bed_heatup_cb);
    knob(1);
    knob(1);
    knob(-1);
    ASSERT_TRUE(wait_starts(3));
    EXPECT_EQ(starts(), (std::vector<std::string>{target("HEATUP_BED", "21"),
                                                  target("HEATUP_BED", "22"),
                                                  target("HEATUP_BED", "21")}));
    for (auto &c : fake_calls_of(fp->svc, "startProcedure")) EXPECT_EQ(c.signature, "sa{sv}");

    // One decimal rows send the tenth.
    ui_stack_pop(navi);
    ui_settle();
    fp->svc.calls.clear();
    dials[PROC_RETRACTION_LENGTH].value = 4.5;
    open(_but_retraction_length_cb);
    knob(1);
    ASSERT_TRUE(wait_starts(1));
    EXPECT_EQ(starts(), std::vector<std::string>{target("RETRACTION_LENGTH", "4.6")});
}

// The page asks for the procedure's metadata at every refresh and its end
// text shows what the replies stored.
TEST_F(SettingDials, RefreshFollowsMetadataReplies)
{
    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "target", fake_meta_value::dbl(210));
    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(25.2));
    dials[PROC_HOTEND_HEATUP_0].value_end = -1;
    open(_but_hotend_heatup_0_cb);
    // The dial asked as it opened: its first refresh, a period on, shows
    // the answer.
    run_until([&] { return text_of(end_label()) == " | 25 °C"; }, 1.0);
    EXPECT_EQ(text_of(end_label()), " | 25 °C");
    EXPECT_EQ(text_of(slider(), "elm.units"), "210");
    double start = ecore_time_get();
    size_t before = metadata_asks("HEATUP_HOTEND_0");
    ASSERT_TRUE(run_until([&] { return text_of(end_label()) == " | 25 °C"; }, 3.0))
        << text_of(end_label());
    EXPECT_EQ(dials[PROC_HOTEND_HEATUP_0].value, 210);

    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(187.4));
    ASSERT_TRUE(run_until([&] { return text_of(end_label()) == " | 187 °C"; }, 3.0))
        << text_of(end_label());
    // Four periods in all, counted from the first refresh seen.
    run_until([&] { return ecore_time_get() - start >= 4 * TEST_DIAL_REFRESH; }, 5 * TEST_DIAL_REFRESH);
    size_t asked = metadata_asks("HEATUP_HOTEND_0") - before;
    double seconds = ecore_time_get() - start;
    EXPECT_GE(asked, static_cast<size_t>(seconds / TEST_DIAL_REFRESH) - 1) << seconds;
    EXPECT_LE(asked, static_cast<size_t>(seconds / TEST_DIAL_REFRESH) + 1) << seconds;
    // The slider keeps its own value; only a step sends.
    EXPECT_TRUE(starts().empty());

    ui_stack_pop(navi);
    ui_settle();
    size_t after_pop = metadata_asks("HEATUP_HOTEND_0");
    run_for(DIAL_QUIET_WINDOW);   // past a refresh
    ASSERT_TRUE(bus_settle());
    EXPECT_EQ(metadata_asks("HEATUP_HOTEND_0"), after_pop);
}

namespace {

class DialWays;

// The two ways a dial page opens, for the cases every dial must pass
// whichever way it was opened.
struct dial_way {
    const char *name;
    // Opens the dial of key standing at value and waits until it follows
    // the knob.
    void (*open)(DialWays *f, procedure_key key, double value);
    // Every value sent so far, in order (a request of another form: NaN).
    std::vector<double> (*sent)(DialWays *f);
    // How often the printer was asked for the dial's values; null: a dial
    // opened this way asks nothing.
    size_t (*asks)(DialWays *f);
};

// The dials the cases open: the procedure, its menu row, its name on the bus.
struct way_dial {
    procedure_key key;
    dial_row row;
    const char *name;
};

constexpr way_dial way_dials[] = {
    {PROC_FAN_SPEED, DIAL_ROW_FAN_SPEED, "FAN_SPEED"},
    {PROC_PRINT_SPEED, DIAL_ROW_PRINT_SPEED, "PRINT_SPEED"},
    {PROC_JERK_Z, DIAL_ROW_JERK_Z, "JERK_Z"},
    {PROC_FLOW_RATE, DIAL_ROW_FLOW_RATE, "MATERIAL_FLOW"},
};

// The user's own pace between detents in a slow turn.
constexpr double USER_PACE = 0.1;

class DialWays : public SettingDials, public ::testing::WithParamInterface<dial_way> {
public:
    settings_dial_data bare{};    // the record of a bare dial page
    std::vector<double> bare_sent;
    const way_dial *opened = nullptr;
    size_t seen = 0;              // sent values from before forget_sent()

    static DialWays *current;

    void SetUp() override
    {
        SettingDials::SetUp();
        current = this;
    }

    void TearDown() override
    {
        SettingDials::TearDown();
        current = nullptr;
    }

    void open_dial(procedure_key key, double value)
    {
        opened = nullptr;
        for (const way_dial &d : way_dials)
            if (d.key == key) opened = &d;
        ASSERT_NE(opened, nullptr);
        GetParam().open(this, key, value);
    }

    // The record the open dial edits.
    settings_dial_data *record() { return GetParam().open == open_bare ? &bare : &dials[opened->key]; }

    std::vector<double> sent()
    {
        std::vector<double> all = GetParam().sent(this);
        return std::vector<double>(all.begin() + static_cast<long>(std::min(seen, all.size())), all.end());
    }

    // What was sent, once the bus has delivered it.
    std::vector<double> sent_settled()
    {
        EXPECT_TRUE(bus_settle());
        return sent();
    }

    void forget_sent()
    {
        EXPECT_TRUE(bus_settle());
        seen = GetParam().sent(this).size();
    }

    // A bare dial page over a copy of the row's record whose send function
    // keeps the value; it asks the printer nothing and follows the knob at
    // once.
    static void open_bare(DialWays *f, procedure_key key, double value)
    {
        f->bare = dials[key];
        f->bare.value = value;
        f->bare.method_set = [](procedure_key) -> Eldbus_Pending * {
            current->bare_sent.push_back(current->bare.value);
            return nullptr;
        };
        f->bare.method_get = nullptr;
        f->bare_sent.clear();
        f->seen = 0;
        Evas_Object *page = ui_widget_slider(f->navi, f->navi, &f->bare);
        ASSERT_NE(page, nullptr);
        f->push(page);
    }

    static std::vector<double> sent_bare(DialWays *f) { return f->bare_sent; }

    // The menu row, against the fake printer: the row asks for the
    // printer's values (none known here) and follows the knob once the
    // answer is in.
    static void open_row(DialWays *f, procedure_key key, double value)
    {
        f->fp->svc.calls.clear();
        f->seen = 0;
        dials[key].value = value;
        dial_row_open(&f->state, f->opened->row);
        ui_settle();
        ASSERT_TRUE(bus_settle());
        ASSERT_TRUE(run_until([&] {
            std::string shown = text_of(f->slider(), "elm.units");
            return !shown.empty() && shown != "waiting";
        }, 2.0));
    }

    // The targets sent, each as the printer takes it: the procedure's name
    // and a dictionary holding the target as a double.
    static std::vector<double> sent_row(DialWays *f)
    {
        std::string head = std::string("s:\"") + f->opened->name + "\" a{sv}:{\"target\":v:d:";
        std::vector<double> out;
        for (auto &c : fake_calls_of(f->fp->svc, "startProcedure")) {
            const std::string &a = c.args;
            bool ok = c.signature == "sa{sv}" && a.rfind(head, 0) == 0 && a.back() == '}';
            out.push_back(ok ? strtod(a.c_str() + head.size(), nullptr) : NAN);
        }
        return out;
    }

    static size_t asks_row(DialWays *f) { return f->metadata_asks(f->opened->name); }
};

DialWays *DialWays::current = nullptr;

// A failing case names its way.
[[maybe_unused]] void PrintTo(const dial_way &way, std::ostream *os)
{
    *os << way.name;
}

const dial_way bare_page{"bare_page", DialWays::open_bare, DialWays::sent_bare, nullptr};
const dial_way settings_row{"settings_row", DialWays::open_row, DialWays::sent_row, DialWays::asks_row};

}  // namespace

// A step past a limit leaves the slider there but still sends the limit and
// restarts the resend.
TEST_P(DialWays, StepPastLimitStillSendsLimit)
{
    open_dial(PROC_FAN_SPEED, 99);
    knob(1);
    knob(1);
    EXPECT_EQ(sent_settled(), (std::vector<double>{100, 100}));
    EXPECT_EQ(record()->value, 100);
    EXPECT_TRUE(ui_dial_resend_pending(slider()));
    run_for(0.6 * TEST_DIAL_RESEND);   // the user pauses, within the resend delay
    knob(1);   // restarts the delay: no resend a delay after the first steps
    run_for(0.7 * TEST_DIAL_RESEND);   // past the first steps' resend time, not the last one's
    EXPECT_EQ(sent_settled(), (std::vector<double>{100, 100, 100}));
    ASSERT_TRUE(run_until([&] { return sent().size() >= 4; }, 2.0));
    EXPECT_EQ(sent_settled(), (std::vector<double>{100, 100, 100, 100}));

    record()->value = 1;
    forget_sent();
    elm_slider_value_set(slider(), 1);
    knob(-1);
    knob(-1);
    EXPECT_EQ(sent_settled(), (std::vector<double>{0, 0}));
}

TEST_P(DialWays, ThreeStepsThenTheLastOnceMore)
{
    open_dial(PROC_PRINT_SPEED, 100);
    double first = ecore_time_get();
    knob(1);
    run_for(USER_PACE);
    knob(1);
    run_for(USER_PACE);
    double third = ecore_time_get();   // the resend is timed from this step
    knob(1);
    EXPECT_EQ(sent_settled(), (std::vector<double>{115, 130, 145}));
    ASSERT_TRUE(run_until([&] { return sent().size() >= 4; }, 2.0));
    double resent = ecore_time_get();
    EXPECT_EQ(sent(), (std::vector<double>{115, 130, 145, 145}));
    EXPECT_GE(resent - third, TEST_DIAL_RESEND - 0.05);
    EXPECT_LT(resent - third, TEST_DIAL_RESEND + 0.4);
    EXPECT_GT(resent - first, 2 * USER_PACE + TEST_DIAL_RESEND - 0.05);
    EXPECT_FALSE(ui_dial_resend_pending(slider()));
    run_for(DIAL_QUIET_WINDOW);   // no second resend
    EXPECT_EQ(sent_settled().size(), 4u);
}

// "Click when done" pressed with the knob's click soon after a step: the
// page goes and the pending resend goes with it; the knob moves nothing.
TEST_P(DialWays, DoneBeforeResendDropsIt)
{
    open_dial(PROC_JERK_Z, 10);
    knob(-1);
    run_for(0.4 * TEST_DIAL_RESEND);   // the user leaves soon after the step, within the resend delay
    Evas_Object *done = find_by_text(top_content(), "Click when done");
    ASSERT_NE(done, nullptr);
    elm_object_focus_set(done, EINA_TRUE);
    feed_key(w.win, "Return");
    ASSERT_TRUE(run_until([&] { return page_count() == 1; }, 3.0));
    run_for(DIAL_QUIET_WINDOW);   // no resend from the page that went
    EXPECT_EQ(sent_settled(), std::vector<double>{9});
    EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
    knob(1);
    knob(-1);
    ui_settle();
    EXPECT_EQ(sent_settled(), std::vector<double>{9});
}

// The knob handlers belong to the dial page: covered by error pages it does
// not follow the knob (a hidden temperature must not change), and once they
// are left it follows again; popped itself, it follows no more and asks for
// nothing.
TEST_P(DialWays, UnderErrorPagesFollowsTheKnobAgainOnceUncovered)
{
    for (int error_pages : {1, 2}) {
        SCOPED_TRACE(std::to_string(error_pages) + " error page(s)");
        open_dial(PROC_FLOW_RATE, 50);
        Evas_Object *page = top_content();
        Evas_Object *dial = slider();
        ASSERT_NE(dial, nullptr);
        for (int i = 0; i < error_pages; i++) push_plain("Printer error 3.", PAGE_ERROR);
        knob(1);
        knob(1);
        ui_settle();
        EXPECT_TRUE(sent_settled().empty()) << "covered, the dial sends nothing";
        EXPECT_EQ(elm_slider_value_get(dial), 50);
        for (int i = 0; i < error_pages; i++) {
            ASSERT_TRUE(ui_stack_pop(navi));
            ui_settle();
        }
        EXPECT_EQ(top_content(), page);
        ASSERT_EQ(slider(), dial);
        EXPECT_TRUE(ui_knob_handlers_active(dial));
        EXPECT_NE(evas_object_data_get(navi, "event_inc"), nullptr);
        knob(1);
        ASSERT_TRUE(run_until([&] { return sent().size() >= 2; }, 2.0));   // the step and its resend
        EXPECT_EQ(sent_settled(), (std::vector<double>{51, 51}));
        EXPECT_EQ(elm_slider_value_get(dial), 51);
        EXPECT_DOUBLE_EQ(record()->value, 51);

        // The dial's own pop ends its handlers and its refresh.
        ASSERT_TRUE(ui_stack_pop(navi));
        EXPECT_EQ(evas_object_data_get(navi, "event_inc"), nullptr);
        ui_settle();
        size_t sent_before = sent_settled().size();
        size_t asked = GetParam().asks ? GetParam().asks(this) : 0;
        knob(1);
        run_for(DIAL_QUIET_WINDOW);   // past a resend and a refresh
        EXPECT_EQ(sent_settled().size(), sent_before);
        if (GetParam().asks) {
            EXPECT_EQ(GetParam().asks(this), asked);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, DialWays, ::testing::Values(bare_page, settings_row),
                         [](const ::testing::TestParamInfo<dial_way> &info) { return std::string(info.param.name); });

TEST_F(SettingDials, LedDialsSendNothing)
{
    struct {
        Evas_Smart_Cb cb;
        settings_dial_data *record;
        const char *value_text;
    } leds[] = {{_but_led_hue_cb, &dial_led_hue, "12"},
                {_but_led_saturation_cb, &dial_led_saturation, "5"},
                {_but_led_brightness_cb, &dial_led_brightness, "8"}};
    for (auto &l : leds) {
        SCOPED_TRACE(l.record->label);
        double start_value = l.record->value;
        open(l.cb);
        ASSERT_NE(slider(), nullptr);
        EXPECT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == l.value_text; }, 3.0))
            << text_of(slider(), "elm.units");
        EXPECT_EQ(text_of(end_label()), " | 25%");
        knob(1);
        knob(1);
        knob(-1);
        EXPECT_DOUBLE_EQ(l.record->value, start_value + 1);
        run_for(DIAL_QUIET_WINDOW);   // past the resend
        ASSERT_TRUE(bus_settle());
        ui_stack_pop(navi);
        ui_settle();
    }
    EXPECT_TRUE(fp->svc.calls.empty()) << fp->svc.calls.front().member;
}

TEST_F(SettingDials, ProcedureRowsSendTheDummyDictionaryAndPushNothing)
{
    struct {
        Evas_Smart_Cb cb;
        const char *line;
        const char *key;
    } rows[] = {
        {_but_bed_level_auto_cb, "But bed level auto", "AUTO_LEVEL_BED"},
        {_but_bed_home_cb, "But bed home", "HOME_BED"},
        {_but_bed_raise_cb, "But bed raise", "RAISE_BED"},
        {_but_head_home_cb, "But head home", "HOME_HEAD"},
        {_but_hotend_active_set_cb, "But hotend_active_set", "SWITCH_ACTIVE_HOTEND"},
    };
    Elm_Object_Item *menu = elm_naviframe_top_item_get(navi);
    size_t n = 0;
    for (auto &r : rows) {
        SCOPED_TRACE(r.line);
        StdoutCapture out;
        r.cb(nullptr, nullptr, nullptr);   // the rows ignore their data
        EXPECT_EQ(out.text(), std::string(r.line) + "\n");
        ASSERT_TRUE(wait_starts(++n));
        EXPECT_EQ(starts().back(), std::string("s:\"") + r.key + "\" a{sv}:{\"dummy\":v:s:\"\"}");
        EXPECT_EQ(page_count(), 1);
        EXPECT_EQ(elm_naviframe_top_item_get(navi), menu);
    }
    ASSERT_TRUE(bus_settle());
    EXPECT_EQ(starts().size(), n);
}

// Material and build plate: one signed move per knob step, nothing once the
// page is left; each feeder moves its own material.
TEST_F(SettingDials, KnobMovePagesSendOneMovePerStep)
{
    struct {
        Evas_Smart_Cb cb;
        const char *line;
        const char *key;
        const char *text;
    } pages[] = {
        {_but_material_move_0_cb, "But move material 0", "MOVE_MATERIAL_0",
         "Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract"},
        {_but_material_move_1_cb, "But move material 1", "MOVE_MATERIAL_1",
         "Move material<br>Rotate the knob<br>CW to feed<br>CCW to retract"},
        {_but_bed_move_cb, "But bed move", "MOVE_BED",
         "Moving buildplate<br>Rotate the knob<br>CW to down<br>CCW to go up"},
    };
    for (auto &p : pages) {
        SCOPED_TRACE(p.line);
        fp->svc.calls.clear();
        {
            StdoutCapture out;
            p.cb(&state, nullptr, nullptr);
            EXPECT_EQ(out.text(), std::string(p.line) + "\n");
        }
        ui_settle();
        Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
        EXPECT_EQ(ui_stack_page_state_get(top), PAGE_NORMAL);
        EXPECT_NE(find_by_text(top_content(), p.text), nullptr);
        EXPECT_TRUE(find_widgets(top_content(), "Elm_Spinner").empty());
        {
            LogCapture log;
            knob(-1);
            knob(1);
            ASSERT_TRUE(wait_starts(2));
            EXPECT_EQ(log.count(EINA_LOG_LEVEL_DBG, std::string("Prockey: ") + p.key), 2) << log.dump();
        }
        // No resend from a knob-move page: it has no period of its own to
        // shorten, so the window is a dial's at the program's periods.
        run_for(dial_quiet_window(DIAL_RESEND_DELAY, DIAL_REFRESH_PERIOD));
        ASSERT_TRUE(bus_settle());
        EXPECT_EQ(starts(), (std::vector<std::string>{target(p.key, "-1"), target(p.key, "1")}));
        ui_stack_pop(navi);
        ui_settle();
        ASSERT_EQ(page_count(), 1);
        knob(1);
        knob(-1);
        ui_settle();
        ASSERT_TRUE(bus_settle());
        EXPECT_EQ(starts().size(), 2u);
    }
}

// Opening a dial asks for the printer's values and sends nothing until
// the first answer has placed the slider at the printer's target: the
// first knob step then goes from there, not from a value the record kept
// since start-up. A target outside the limits is clamped, one that is not
// a number is refused; neither is ever sent.
TEST_F(SettingDials, OpensAtThePrintersTargetBeforeItSends)
{
    struct open_case {
        const char *name;
        bool has_target;
        double target;     // the printer's "target"
        double placed;     // where the slider stands after the answer
        int level;         // the line logged about the target, 0: none
        const char *line;
    } cases[] = {
        {"target within the limits", true, 210, 210, 0, nullptr},
        {"no target in the answer", false, 0, 7, 0, nullptr},
        {"target above the limit", true, 450, 300, EINA_LOG_LEVEL_WARN,
         "Dial Hotend 1 temperature: target 450.000000 outside 0..300, clamped to 300"},
        {"target below the limit", true, -20, 0, EINA_LOG_LEVEL_WARN,
         "Dial Hotend 1 temperature: target -20.000000 outside 0..300, clamped to 0"},
        {"target not a number", true, NAN, 7, EINA_LOG_LEVEL_ERR,
         "Metadata target of HEATUP_HOTEND_0 is not a finite number (nan): refused"},
        {"infinite target", true, INFINITY, 7, EINA_LOG_LEVEL_ERR,
         "Metadata target of HEATUP_HOTEND_0 is not a finite number (inf): refused"},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->metadata.clear();
        fp->svc.calls.clear();
        if (c.has_target) {
            fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "target", fake_meta_value::dbl(c.target));
        }
        // What the record kept from an earlier answer.
        dials[PROC_HOTEND_HEATUP_0].value = 7;
        LogCapture log;
        _but_hotend_heatup_0_cb(&state, nullptr, nullptr);
        // Asked at once, well before the first refresh (0.5 s). (Waiting
        // on a service that does not answer: test_hung_services.)
        EXPECT_TRUE(run_until([&] { return metadata_asks("HEATUP_HOTEND_0") == 1; }, 0.3));
        ASSERT_TRUE(run_until([&] {
            std::string shown = text_of(slider(), "elm.units");
            return !shown.empty() && shown != "waiting";
        }, 2.0));
        EXPECT_DOUBLE_EQ(elm_slider_value_get(slider()), c.placed);
        if (c.line) {
            EXPECT_TRUE(log.has(c.level, c.line)) << log.dump();
        }
        ui_settle();
        ASSERT_TRUE(bus_settle());
        EXPECT_TRUE(starts().empty()) << "placing the slider sends nothing";

        knob(c.placed >= 300 ? -1 : 1);
        double sent = c.placed >= 300 ? 299 : c.placed + 1;
        ASSERT_TRUE(run_until([&] { return starts().size() >= 2; }, 2.0));   // the step and its resend
        std::vector<std::string> expected(2, target("HEATUP_HOTEND_0", std::to_string(static_cast<int>(sent)).c_str()));
        EXPECT_EQ(starts(), expected);
        ui_stack_pop(navi);
        ui_settle();
    }
}

// A dial over a printer that does not answer its metadata (an error reply,
// or no printer service on the bus at all) knows no target: it says why,
// sends nothing whatever the knob does, asks again at every refresh, and
// its button still leaves. Once the printer answers it works as usual.
TEST_F(SettingDials, FailingPrinterSaysWhySendsNothingAndAsksAgain)
{
    const char *why = "No answer from the printer";
    for (bool service_gone : {false, true}) {
        SCOPED_TRACE(service_gone ? "no printer service" : "error reply");
        if (service_gone) {
            fake_printer_stop(fp);
            fp = nullptr;
        } else {
            fp->svc.overrides["getProcedureMetaData"] =
                error_reply("org.freedesktop.DBus.Error.Failed", "no metadata");
        }
        dials[PROC_HOTEND_HEATUP_0].value = 40;
        _but_hotend_heatup_0_cb(&state, nullptr, nullptr);
        ASSERT_TRUE(run_until([&] { return legend_reading(top_content(), why) != nullptr; }, 3.0));
        EXPECT_EQ(text_of(slider(), "elm.units"), "waiting");
        EXPECT_EQ(text_of(end_label()), " | -- °C");
        if (!service_gone) {
            size_t asked = metadata_asks("HEATUP_HOTEND_0");
            EXPECT_TRUE(run_until([&] { return metadata_asks("HEATUP_HOTEND_0") >= asked + 2; }, 2.0))
                << "asks again at its refresh";
        }
        for (int z : {1, 1, -1}) knob(z);
        ui_settle();
        if (fp) {
            ASSERT_TRUE(bus_settle());
        }
        EXPECT_DOUBLE_EQ(elm_slider_value_get(slider()), 40);
        if (fp) {
            EXPECT_TRUE(starts().empty());
        }

        // The printer answers again.
        if (service_gone) {
            fp = fake_printer_start();
            ASSERT_NE(fp, nullptr);
            ASSERT_TRUE(run_until([&] { return fp->svc.owns_name; }));
        }
        fp->svc.overrides.clear();
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "target", fake_meta_value::dbl(120));
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(95));
        ASSERT_TRUE(run_until([&] { return legend_reading(top_content(), "set | now") != nullptr; }, 3.0));
        EXPECT_TRUE(run_until([&] { return text_of(end_label()) == " | 95 °C"; }, 2.0)) << text_of(end_label());
        EXPECT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == "120"; }, 2.0));
        knob(1);
        EXPECT_TRUE(wait_starts(1));
        EXPECT_EQ(starts().front(), target("HEATUP_HOTEND_0", "121"));

        // The printer goes quiet again: the button leaves all the same.
        fp->svc.overrides["getProcedureMetaData"] = error_reply("org.freedesktop.DBus.Error.Failed", "gone");
        ASSERT_TRUE(run_until([&] { return legend_reading(top_content(), why) != nullptr; }, 3.0));
        EXPECT_EQ(text_of(end_label()), " | -- °C") << "no stale figure";
        int pages = page_count();
        Evas_Object *done = find_by_text(top_content(), "Click when done");
        ASSERT_NE(done, nullptr);
        evas_object_smart_callback_call(done, "clicked", nullptr);
        ui_settle();
        EXPECT_EQ(page_count(), pages - 1);
        fp->svc.overrides.clear();
        fp->metadata.clear();
        fp->svc.calls.clear();
    }
}

// A current value that is not a number is refused where it is read,
// logged, and the dial shows it as unknown; the next good value is shown.
TEST_F(SettingDials, CurrentThatIsNotANumberShowsUnknown)
{
    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "target", fake_meta_value::dbl(200));
    fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(150));
    open(_but_hotend_heatup_0_cb);
    ASSERT_TRUE(run_until([&] { return text_of(end_label()) == " | 150 °C"; }, 2.0)) << text_of(end_label());
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        SCOPED_TRACE(bad);
        LogCapture log;
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(bad));
        EXPECT_TRUE(run_until([&] { return text_of(end_label()) == " | -- °C"; }, 2.0)) << text_of(end_label());
        char line[128];
        snprintf(line, sizeof line, "Metadata current of HEATUP_HOTEND_0 is not a finite number (%f): refused", bad);
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, line)) << log.dump();
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "current", fake_meta_value::dbl(151));
        EXPECT_TRUE(run_until([&] { return text_of(end_label()) == " | 151 °C"; }, 2.0)) << text_of(end_label());
    }
    EXPECT_EQ(text_of(slider(), "elm.units"), "200");
}

// Acceleration follows the pace the knob was turned at, read from the
// wheel events' own timestamps: detents that waited in the queue behind a
// stall and are handled back to back still move one step each when they
// were turned slowly; a quick flick still speeds up.
TEST_F(SettingDials, AccelerationFromTheWheelEventsTimestamps)
{
    const struct {
        const char *name;
        unsigned gap_ms;   // between the detents' timestamps
        std::vector<const char *> sent;
    } cases[] = {
        {"slow turn queued behind a stall", 200, {"101", "102", "103", "104", "105", "106"}},
        {"quick flick", 10, {"101", "102", "103", "133", "163", "193"}},
    };
    unsigned stamp = 5000000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        fake_printer_meta_set(fp, "HEATUP_HOTEND_0", "target", fake_meta_value::dbl(100));
        _but_hotend_heatup_0_cb(&state, nullptr, nullptr);
        ASSERT_TRUE(run_until([&] { return text_of(slider(), "elm.units") == "100"; }, 2.0));
        // All six reach the canvas at once, as after a stall: nothing runs
        // between them.
        Evas *e = evas_object_evas_get(w.win);
        evas_event_feed_mouse_move(e, 64, 32, stamp, nullptr);
        for (int i = 0; i < 6; i++) {
            stamp += c.gap_ms;
            evas_event_feed_mouse_wheel(e, 0, 1, stamp, nullptr);
        }
        stamp += 10000;
        ASSERT_TRUE(wait_starts(c.sent.size()));
        std::vector<std::string> got = starts();
        got.resize(c.sent.size());
        std::vector<std::string> expected;
        for (const char *v : c.sent) expected.push_back(target("HEATUP_HOTEND_0", v));
        EXPECT_EQ(got, expected);
        ui_stack_pop(navi);
        ui_settle();
    }
}
