// The material wizards' heating page against the fake printer: choosing a
// nozzle starts the wizard's procedure for it, the procedure's end moves the
// wizard to its last page, and leaving the heating page aborts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_app.h"
#include "screens/material_wizards.h"
#include "screens/wizard_heating.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

struct WizardRoad : PrintFixture {
    // The wizard page's text and counter, as shown.
    bool shows(const char *text) const { return find_by_text(top_content(), text) != nullptr; }
};

}  // namespace

TEST_F(WizardRoad, HeatingPageFollowsItsProcedure)
{
    struct wizard_case {
        const char *name;
        wizard_data *wizard;
        const char *nozzle;    // the button pressed on the nozzle page
        const char *key;       // the procedure started
        int hotend;
        bool skip;             // leave the heating page instead of waiting
        const char *skip_label;
        const char *last_text;
    } cases[] = {
        {"removal, left nozzle", &material_unload, "Left", "REMOVE_MATERIAL", 0, false, "Skip Wiz.",
         "Material has<br>been removed."},
        {"removal, right nozzle", &material_unload, "Right", "REMOVE_MATERIAL", 1, false, "Skip Wiz.",
         "Material has<br>been removed."},
        {"insertion, right nozzle", &material_load, "Right", "INSERT_MATERIAL", 1, false, "Abort Wiz.",
         "Material has<br>been inserted."},
        {"removal skipped while heating", &material_unload, "Left", "REMOVE_MATERIAL", 0, true, "Skip Wiz.",
         nullptr},
        {"insertion aborted while heating", &material_load, "Right", "INSERT_MATERIAL", 1, true,
         "Abort Wiz.", nullptr},
    };
    for (const wizard_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        push(wizard_add(navi, c.wizard, 0, true), PAGE_WIZARD);
        click(find_by_text(top_content(), "Continue"));
        settle();
        EXPECT_TRUE(calls("startProcedure").empty()) << "nothing starts before the nozzle is chosen";
        click(find_by_text(top_content(), c.nozzle));
        settle();
        ASSERT_NE(find_by_text(top_content(), "<align=right>3/4</align>"), nullptr);
        ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
        std::vector<recorded_call> starts = calls("startProcedure");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].args, std::string("s:\"") + c.key + "\" a{sv}:{\"hotend\":v:i:" +
                                      std::to_string(c.hotend) + "}");
        fake_printer_emit_start(fp, c.key, "HEATING");
        settle();
        EXPECT_EQ(states().size(), 4u) << "still heating";

        if (c.skip) {
            click(find_by_text(top_content(), c.skip_label));
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
            std::vector<recorded_call> messages = calls("messageProcedure");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].args, std::string("s:\"") + c.key + "\" s:\"ABORT\"");
            // The procedure's end, after the wizard is gone, opens nothing.
            fake_printer_emit_finished(fp, c.key);
            settle();
            EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
            continue;
        }
        // The procedure runs its last step to its end.
        fake_printer_emit_next_step(fp, c.key, "SWITCHING");
        fake_printer_emit_finished(fp, c.key);
        ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
        settle();
        EXPECT_NE(find_by_text(top_content(), "<align=right>4/4</align>"), nullptr);
        EXPECT_TRUE(shows(c.last_text));
        EXPECT_TRUE(calls("messageProcedure").empty());
        click(find_by_text(top_content(), "Continue"));
        ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        EXPECT_EQ(calls("startProcedure").size(), 1u);
    }
}

// The procedure ends while an error page covers the heating page: the
// wizard's last page waits under the error page and is there once the
// error is ignored, not the heating page of a procedure that is over.
TEST_F(WizardRoad, ProcedureEndedUnderAnErrorPageMovesTheWizardOn)
{
    push(wizard_add(navi, &material_unload, 0, true), PAGE_WIZARD);
    click(find_by_text(top_content(), "Continue"));
    settle();
    click(find_by_text(top_content(), "Left"));
    ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
    fake_printer_emit_start(fp, "REMOVE_MATERIAL", "HEATING");
    settle();
    ASSERT_EQ(states().size(), 4u);
    fake_printer_emit_error(fp, 0, 42, "Nozzle too cold");
    ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
    ASSERT_NE(find_by_text(top_content(), "IGNORE"), nullptr);

    fake_printer_emit_finished(fp, "REMOVE_MATERIAL");
    ASSERT_TRUE(run_until([&] { return states().size() == 6; }));
    settle();
    EXPECT_NE(find_by_text(top_content(), "IGNORE"), nullptr) << "the error page stays on top";

    click(find_by_text(top_content(), "IGNORE"));
    ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
    settle();
    EXPECT_NE(find_by_text(top_content(), "<align=right>4/4</align>"), nullptr);
    // It ended after an error, before its last step: nothing says the
    // material came out.
    EXPECT_TRUE(shows("Material was<br>not removed."));
    EXPECT_FALSE(shows("Material has<br>been removed."));
    EXPECT_TRUE(calls("messageProcedure").empty());
    click(find_by_text(top_content(), "Continue"));
    ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
    EXPECT_EQ(calls("startProcedure").size(), 1u);
}

namespace {

// One report of the printer while the heating page stands: a step (null:
// none), then the progress its metadata carries from then on.
struct heating_report {
    const char *step;
    sim::fake_meta_value progress;   // type 0: no "progress" in the metadata
    const char *text;                // what the page says then
    double bar;                      // what the bar shows; below 0: it pulses
};

constexpr sim::fake_meta_value NO_PROGRESS{0, 0.0, 0, {}};

}  // namespace

// The heating page follows the procedure's steps and shows the progress its
// metadata carries, the progress of one step never standing for the next;
// it asks for nothing before the procedure runs and after it ends or the
// page goes.
TEST_F(WizardRoad, HeatingPageShowsStepsAndProgress)
{
    struct heating_case {
        const char *name;
        wizard_data *wizard;
        const char *key;
        std::vector<heating_report> reports;
        bool skip;               // leave the page at the end instead of finishing
        const char *last_text;   // the page the wizard ends on (null: the main menu)
    } cases[] = {
        {"removal with progress",
         &material_unload,
         "REMOVE_MATERIAL",
         {{"HEATING", sim::fake_meta_value::dbl(0.4), "Heating nozzle<br>for removal.", 0.4},
          {nullptr, sim::fake_meta_value::dbl(0.9), "Heating nozzle<br>for removal.", 0.9},
          {"SWITCHING", NO_PROGRESS, "Removing<br>material.", -1},
          {nullptr, sim::fake_meta_value::dbl(0.25), "Removing<br>material.", 0.25}},
         false,
         "Material has<br>been removed."},
        {"insertion without progress",
         &material_load,
         "INSERT_MATERIAL",
         {{"HEATING", NO_PROGRESS, "Heating nozzle<br>for insertion.", -1},
          {"SWITCHING", NO_PROGRESS, "Inserting<br>material.", -1}},
         false,
         "Material has<br>been inserted."},
        {"progress beyond the end and of the wrong type",
         &material_load,
         "INSERT_MATERIAL",
         {{"HEATING", sim::fake_meta_value::dbl(1.7), "Heating nozzle<br>for insertion.", 1.0},
          {"SWITCHING", sim::fake_meta_value::integer(1), "Inserting<br>material.", -1}},
         false,
         "Material has<br>been inserted."},
        {"removal skipped while heating",
         &material_unload,
         "REMOVE_MATERIAL",
         {{"HEATING", sim::fake_meta_value::dbl(0.5), "Heating nozzle<br>for removal.", 0.5}},
         true,
         nullptr},
    };
    auto asks = [&](const char *key) {
        int n = 0;
        for (const recorded_call &c : calls("getProcedureMetaData"))
            if (c.args == std::string("s:\"") + key + "\"") n++;
        return n;
    };
    for (const heating_case &c : cases) {
        SCOPED_TRACE(c.name);
        procedure_data &procedure = procedures[c.wizard->proc_key];
        fp->svc.calls.clear();
        fp->metadata.clear();
        // What an earlier run left in the record is not this run's.
        progressbars[c.wizard->proc_key].value = 0.8;
        // The printer still reports the earlier run's progress until this
        // run reports its own.
        fake_printer_meta_set(fp, c.key, "progress", sim::fake_meta_value::dbl(0.8));

        push(wizard_add(navi, c.wizard, 0, true), PAGE_WIZARD);
        click(find_by_text(top_content(), "Continue"));
        settle();
        click(find_by_text(top_content(), "Left"));
        settle();
        Evas_Object *page = top_content();
        std::vector<Evas_Object *> bars = find_widgets(page, "Elm_Progressbar");
        ASSERT_EQ(bars.size(), 1u);
        Evas_Object *bar = bars[0];
        ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
        settle();
        EXPECT_EQ(asks(c.key), 0) << "nothing asked before the procedure runs";
        EXPECT_TRUE(elm_progressbar_pulse_get(bar)) << "no progress known yet";
        EXPECT_EQ(procedure.poll.timer, nullptr);

        bool started = false;
        for (const heating_report &r : c.reports) {
            SCOPED_TRACE(r.step ? r.step : "metadata");
            if (r.progress.type) fake_printer_meta_set(fp, c.key, "progress", r.progress);
            else fp->metadata.erase(c.key);
            int asked = asks(c.key);
            if (r.step && !started) fake_printer_emit_start(fp, c.key, r.step);
            else if (r.step) fake_printer_emit_next_step(fp, c.key, r.step);
            started = true;
            // A step is asked about at once; the polling follows within 0.5 s.
            ASSERT_TRUE(run_until([&] { return asks(c.key) > asked + (r.step ? 1 : 0); }));
            settle();
            EXPECT_EQ(top_content(), page);
            EXPECT_EQ(text_of(wizard_heating_view_get(navi).text), r.text);
            EXPECT_TRUE(find_by_text(page, r.text));
            if (r.bar < 0) {
                EXPECT_TRUE(elm_progressbar_pulse_get(bar));
            } else {
                EXPECT_FALSE(elm_progressbar_pulse_get(bar));
                EXPECT_DOUBLE_EQ(elm_progressbar_value_get(bar), r.bar);
            }
            EXPECT_NE(procedure.poll.timer, nullptr);
        }

        if (c.skip) {
            click(find_by_text(page, "Skip Wiz."));
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
            EXPECT_EQ(calls("messageProcedure").size(), 1u);
        } else {
            fake_printer_emit_finished(fp, c.key);
            ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
            settle();
            EXPECT_NE(find_by_text(top_content(), c.last_text), nullptr);
        }
        EXPECT_EQ(procedure.poll.timer, nullptr) << "no polling left";
        EXPECT_FALSE(wizard_heating_view_get(navi).polling);
        int asked = asks(c.key);
        wait_refresh_window();
        EXPECT_EQ(asks(c.key), asked) << "nothing asked once the procedure ended or its page went";
        EXPECT_EQ(calls("startProcedure").size(), 1u);
        if (!c.skip) {
            click(find_by_text(top_content(), "Continue"));
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        }
        settle();
        EXPECT_EQ(wizard_heating_view_get(navi).content, nullptr) << "the page's record went with it";
        procedure.status = PROC_READY;
    }
}
