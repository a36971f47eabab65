// The material wizards' heating page against the fake printer: choosing a
// nozzle starts the wizard's procedure for it, the procedure's end moves the
// wizard to its last page, and leaving the heating page aborts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_app.h"
#include "screens/material_wizards.h"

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
        run_for(0.6);
        EXPECT_TRUE(calls("startProcedure").empty()) << "nothing starts before the nozzle is chosen";
        click(find_by_text(top_content(), c.nozzle));
        run_for(0.6);
        ASSERT_NE(find_by_text(top_content(), "<align=right>3/4</align>"), nullptr);
        ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
        std::vector<recorded_call> starts = calls("startProcedure");
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].args, std::string("s:\"") + c.key + "\" a{sv}:{\"hotend\":v:i:" +
                                      std::to_string(c.hotend) + "}");
        fake_printer_emit_start(fp, c.key, "HEATING");
        run_for(0.3);
        EXPECT_EQ(states().size(), 4u) << "still heating";

        if (c.skip) {
            click(find_by_text(top_content(), c.skip_label));
            ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
            std::vector<recorded_call> messages = calls("messageProcedure");
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].args, std::string("s:\"") + c.key + "\" s:\"ABORT\"");
            // The procedure's end, after the wizard is gone, opens nothing.
            fake_printer_emit_finished(fp, c.key);
            run_for(0.6);
            EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
            continue;
        }
        fake_printer_emit_finished(fp, c.key);
        ASSERT_TRUE(run_until([&] { return states().size() == 5; }));
        run_for(0.6);
        EXPECT_NE(find_by_text(top_content(), "<align=right>4/4</align>"), nullptr);
        EXPECT_TRUE(shows(c.last_text));
        EXPECT_TRUE(calls("messageProcedure").empty());
        click(find_by_text(top_content(), "Continue"));
        ASSERT_TRUE(run_until([&] { return states().size() == 1; }));
        EXPECT_EQ(calls("startProcedure").size(), 1u);
    }
}
