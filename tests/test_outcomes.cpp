// What the screen says of a procedure's outcome is what the printer showed:
// success only after its last step ran to the end with no printer error
// meanwhile, and every refusal (a start, a message, a switch) told, with the
// screen back on the service's state.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printer/requests.h"
#include "robust_world.h"
#include "screens/material_wizards.h"
#include "screens/message_page.h"
#include "screens/network/network_screens.h"
#include "screens/wizard_heating.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

struct Outcomes : RobustWorld {
    // Waits for a button with text on the top page, then presses it once
    // the page has slid in.
    void press(const char *text)
    {
        ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), text) != nullptr; })) << text;
        settle();
        click(find_by_text(top_content(), text));
    }
    // Presses OK on the message page on top, once it has slid in.
    void ok()
    {
        ASSERT_TRUE(run_until([&] { return message_page_view_get(top_content()).ok != nullptr; }));
        settle();
        click(message_page_view_get(top_content()).ok);
    }
    // The removal wizard up to its heating page, its procedure asked for.
    void to_heating_page()
    {
        ui_stack_push(navi, wizard_add(navi, &material_unload, 0, true), PAGE_WIZARD);
        press("Continue");
        press("Left");
        ASSERT_TRUE(run_until([&] { return !fake_calls_of(fp->svc, "startProcedure").empty(); }));
    }
    // Pops until only the bottom page is left.
    void back_to_bottom()
    {
        ASSERT_TRUE(run_until([&] {
            if (states().size() > 1) ui_stack_pop(navi);
            return states().size() == 1;
        }));
    }
};

}  // namespace

// A firmware update and a material removal are told as done only when they
// ran their last step to its end and the printer raised no error meanwhile;
// otherwise the outcome says they did not finish. No polling is left.
TEST_F(Outcomes, SuccessOnlyWithProof)
{
    struct outcome_case {
        const char *name;
        const char *key;
        std::vector<const char *> steps;   // "ERROR": the printer raises one
        const char *says;                  // the text the user ends on
    } cases[] = {
        {"update verified to its end", "FIRMWARE_UPDATE",
         {"FIRMWARE_UPDATE_CHECKING", "FIRMWARE_UPDATE_WRITING", "FIRMWARE_UPDATE_VERIFYING"}, "Firmware updated"},
        {"update with an error while verifying", "FIRMWARE_UPDATE",
         {"FIRMWARE_UPDATE_CHECKING", "FIRMWARE_UPDATE_WRITING", "FIRMWARE_UPDATE_VERIFYING", "ERROR"},
         "Firmware update stopped"},
        {"update ended while writing", "FIRMWARE_UPDATE", {"FIRMWARE_UPDATE_CHECKING", "FIRMWARE_UPDATE_WRITING"},
         "Firmware update stopped"},
        {"removal through its last step", "REMOVE_MATERIAL", {"HEATING", "SWITCHING"}, "Material has<br>been removed."},
        {"removal ended while heating", "REMOVE_MATERIAL", {"HEATING"}, "Material was<br>not removed."},
        {"removal with an error on the way", "REMOVE_MATERIAL", {"HEATING", "ERROR", "SWITCHING"},
         "Material was<br>not removed."},
    };
    // Both procedures are polled while they run; here at a short period,
    // and the check that no polling is left waits out that period's window.
    constexpr double POLL = 0.1;
    for (const char *key : {"FIRMWARE_UPDATE", "REMOVE_MATERIAL"}) procedure_metadata_poll_period_set(procedure_get(key), POLL);
    start_up();
    for (const outcome_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        bool wizard = std::string(c.key) == "REMOVE_MATERIAL";
        if (wizard) to_heating_page();
        if (HasFatalFailure()) return;
        bool first = true;
        for (const char *step : c.steps) {
            if (std::string(step) == "ERROR") {
                fake_printer_emit_error(fp, 0, 77, "Sensor fault");
                ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "IGNORE") != nullptr; }));
                press("IGNORE");
                ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "IGNORE") == nullptr; }));
                continue;
            }
            if (first) fake_printer_emit_start(fp, c.key, step);
            else fake_printer_emit_next_step(fp, c.key, step);
            first = false;
            ASSERT_TRUE(run_until([&] {
                const procedure_step *s = procedure_get(c.key)->step_active;
                return s && std::string(s->key) == step;
            }));
        }
        settle();
        fake_printer_emit_finished(fp, c.key);
        ASSERT_TRUE(run_until([&] {
            return find_by_text(top_content(), c.says) != nullptr || top_text() == c.says;
        })) << top_text();
        EXPECT_EQ(procedure_get(c.key)->poll.timer, nullptr) << "no polling left";
        int asked = asks(c.key);
        wait_refresh_window(POLL);
        EXPECT_EQ(asks(c.key), asked);
        EXPECT_TRUE(fake_calls_of(fp->svc, "messageProcedure").empty());
        back_to_bottom();
        procedure_get(c.key)->status = PROC_READY;
    }
}

// A refused start of the wizard's procedure says so, and OK leads back to
// the wizard's first page with nothing left polling; a refused abort of
// the procedure ("Skip Wiz.") is logged and shown.
TEST_F(Outcomes, WizardRefusalsAreTold)
{
    start_up();
    fp->start_result = false;
    to_heating_page();
    ASSERT_TRUE(run_until([&] { return top_text().rfind("Could not start", 0) == 0; })) << top_text();
    EXPECT_EQ(procedures[PROC_MATERIAL_UNLOAD].poll.timer, nullptr);
    ok();
    ASSERT_TRUE(run_until([&] { return find_by_text(top_content(), "<align=right>1/4</align>") != nullptr; }));
    settle();
    EXPECT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_WIZARD}));
    EXPECT_EQ(fake_calls_of(fp->svc, "startProcedure").size(), 1u);

    // Started this time; the abort the skip sends is refused.
    fp->start_result = true;
    fp->message_result = false;
    LogCapture log;
    press("Continue");
    press("Left");
    ASSERT_TRUE(run_until([&] { return fake_calls_of(fp->svc, "startProcedure").size() == 2; }));
    fake_printer_emit_start(fp, "REMOVE_MATERIAL", "HEATING");
    ASSERT_TRUE(run_until([&] { return procedures[PROC_MATERIAL_UNLOAD].poll.timer != nullptr; }));
    press("Skip Wiz.");
    ASSERT_TRUE(run_until([&] { return top_text() == "Could not stop the procedure"; })) << top_text();
    std::vector<recorded_call> messages = fake_calls_of(fp->svc, "messageProcedure");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].args, "s:\"REMOVE_MATERIAL\" s:\"ABORT\"");
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, "Procedure REMOVE_MATERIAL refused message ABORT"));
    EXPECT_EQ(procedures[PROC_MATERIAL_UNLOAD].poll.timer, nullptr);
    ok();
    ASSERT_TRUE(run_until([&] { return states() == std::vector<navi_page_state>{PAGE_BOTTOM}; }));
}

// Each refused request is told, and the screen follows the service's state
// again: the clean-bed prompt comes back while the printer still waits, a
// maintenance start or a dial target says "Could not start" (once for a
// burst), a switch shows the state the service kept.
TEST_F(Outcomes, RefusalsAreShownAndTheScreenFollowsTheService)
{
    struct refusal_case {
        const char *name;
        std::function<void(Outcomes &)> act;
        const char *member;        // what the bus received
        std::string args;
        const char *says;          // the message's first line
        std::function<bool(Outcomes &)> after_ok;   // the page under it is the service's state
    } cases[] = {
        {"printer cleaned refused while the printer waits",
         [](Outcomes &t) {
             t.fp->message_result = false;
             fake_printer_emit_start(t.fp, "PRINT", "PRINTING");
             fake_printer_emit_next_step(t.fp, "PRINT", "WAIT_FOR_CLEANUP");
             t.press("Print removed");
         },
         "messageProcedure", "s:\"PRINT\" s:\"PRINTER_CLEANED\"", "The printer did not take it",
         [](Outcomes &t) { return find_by_text(t.top_content(), "Print removed") != nullptr; }},
        {"maintenance start refused",
         [](Outcomes &t) {
             t.fp->start_result = false;
             procedure_start_simple(PROC_BED_HOME);
         },
         "startProcedure", "s:\"HOME_BED\" a{sv}:{\"dummy\":v:s:\"\"}", "Could not start",
         [](Outcomes &t) { return t.states() == std::vector<navi_page_state>{PAGE_BOTTOM}; }},
        {"dial targets refused, three in a row",
         [](Outcomes &t) {
             t.fp->start_result = false;
             for (double v : {40.0, 41.0, 42.0}) {
                 dials[PROC_BED_HEATUP].value = v;
                 procedure_target_set(PROC_BED_HEATUP);
             }
             ASSERT_TRUE(run_until([&] { return fake_calls_of(t.fp->svc, "startProcedure").size() == 3; }));
         },
         "startProcedure", "s:\"HEATUP_BED\" a{sv}:{\"target\":v:d:42}", "Could not start",
         [](Outcomes &t) { return t.states() == std::vector<navi_page_state>{PAGE_BOTTOM}; }},
        {"Wi-Fi switch refused",
         [](Outcomes &t) {
             t.fn->svc.overrides["setWifiPower"] = [](const Eldbus_Message *call) {
                 return eldbus_message_error_new(call, "org.example.Error.Busy", "Radio busy");
             };
             Evas_Object *check = elm_check_add(t.navi);
             elm_check_state_set(check, EINA_FALSE);   // as the user flipped it
             network_switch("WiFi").state = EINA_FALSE;
             _set_wifi_power_cb(&t.state, check, nullptr);
             evas_object_del(check);
         },
         "setWifiPower", "b:false", "Could not switch",
         [](Outcomes &t) {
             return network_switch("WiFi").state == EINA_TRUE &&
                    t.states() == std::vector<navi_page_state>{PAGE_BOTTOM};
         }},
    };
    start_up();
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.calls.clear();
        fn->svc.calls.clear();
        size_t pages = states().size();
        c.act(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run_until([&] { return top_text().rfind(c.says, 0) == 0; })) << top_text();
        EXPECT_GT(states().size(), pages);
        fake_service &svc = std::string(c.member).rfind("set", 0) == 0 ? fn->svc : fp->svc;
        std::vector<recorded_call> sent = fake_calls_of(svc, c.member);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().args, c.args);
        ok();
        ASSERT_TRUE(run_until([&] { return message_page_view_get(top_content()).ok == nullptr; }));
        EXPECT_TRUE(run_until([&] { return c.after_ok(*this); }));
        fp->start_result = fp->message_result = true;
        back_to_bottom();
        for (auto &p : procedures) p.status = PROC_READY, p.step_active = nullptr;
    }
    // The refused switch's state was asked for again.
    EXPECT_FALSE(fake_calls_of(fn->svc, "isWifiPowered").empty());
}
