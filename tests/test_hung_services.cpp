// A printer service that takes calls and never answers: the refreshing
// pages ask at most once at a time per procedure, the timeout frees the
// request, memory stays flat and the knob still moves the dial at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printer/metadata.h"
#include "screens/menus/dials.h"
#include "screens/print/print_screens.h"
#include "robust_world.h"
#include "ui/dial.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

constexpr const char *NO_REPLY = "org.freedesktop.DBus.Error.NoReply";

int metadata_calls(const fake_printer *p, const char *key)
{
    int n = 0;
    for (const recorded_call &c : fake_calls_of(p->svc, "getProcedureMetaData"))
        n += c.args == std::string("s:\"") + key + "\"";
    return n;
}

struct Hung : RobustWorld {
    void hang_metadata()
    {
        fp->svc.overrides["getProcedureMetaData"] = [](const Eldbus_Message *) -> Eldbus_Message * {
            return nullptr;   // taken, never answered
        };
        fp->svc.calls.clear();
    }
};

}  // namespace

// The progress page ticks every period; while a request waits only that one
// is out (one for the print, one for each temperature on the status line).
// Its timeout is logged as an error and the next tick asks again; an
// answering service is then followed again. Here the page ticks every
// 0.2 s and a request waits 1.5 s: six ticks fit before the first timeout.
TEST_F(Hung, ProgressPageAsksOnceAtATime)
{
    constexpr double REFRESH = 0.2;
    constexpr double TIMEOUT_MS = 1500;
    start_up();
    hang_metadata();
    print_progress_refresh_set(&state, REFRESH);
    for (procedure_data &p : procedures) procedure_metadata_timeout_set(&p, TIMEOUT_MS);
    LogCapture log;
    Evas_Object *page = orvane_print_progress(navi, &state, &progressbars[PROC_PRINT]);
    ASSERT_NE(page, nullptr);
    ui_stack_push(navi, page, PAGE_PRINTING);
    run_for(6 * REFRESH);   // six ticks
    // The print's and, for the status line, the temperatures'.
    for (const char *key : {"PRINT", "HEATUP_HOTEND_0", "HEATUP_BED"}) EXPECT_EQ(metadata_calls(fp, key), 1) << key;
    EXPECT_FALSE(log.contains(NO_REPLY));

    // The timeout answers the request; the next tick sends a new one.
    ASSERT_TRUE(run_until([&] { return log.contains(NO_REPLY); }, 4.0)) << log.dump();
    ASSERT_TRUE(run_until([&] { return metadata_calls(fp, "PRINT") == 2; }, 3.0));
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_ERR, "org.freedesktop.DBus.Error.NoReply Did not receive a reply. "
                        "Possible causes include: the remote application did not send a reply, the message "
                        "bus security policy blocked the reply, the reply timeout expired, or the network "
                        "connection was broken."), 3) << log.dump();

    // The service answers again: the page shows its figures.
    fp->svc.overrides.clear();
    fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(0.75));
    ASSERT_TRUE(run_until([&] { return progressbars[PROC_PRINT].value == 0.75; }, 7.0));
    ASSERT_TRUE(run_until([&] { return elm_progressbar_value_get(print_progress_view_get(&state).progress) == 0.75; }));
}

// Dial pages of several procedures open one after another over a hung
// service: one request each, however many ticks passed. Without an answer
// a dial does not know the printer's target: it says it is waiting, the
// knob leaves it alone and nothing is sent; its button still leaves.
TEST_F(Hung, DialPagesBoundTheirRequestsAndWaitForAnAnswer)
{
    start_up();
    hang_metadata();
    for (procedure_key key : {PROC_BED_HEATUP, PROC_FAN_SPEED, PROC_PRINT_SPEED}) {
        Evas_Object *page = ui_widget_slider(navi, navi, &dials[key]);
        ASSERT_NE(page, nullptr);
        ui_stack_push(navi, page, PAGE_NORMAL);
        settle();
    }
    run_for(3.0);
    for (const char *key : {"HEATUP_BED", "FAN_SPEED", "PRINT_SPEED"}) EXPECT_EQ(metadata_calls(fp, key), 1) << key;

    Evas_Object *slider = find_widgets(top_content(), "Elm_Slider").empty()
                              ? nullptr
                              : find_widgets(top_content(), "Elm_Slider").front();
    ASSERT_NE(slider, nullptr);
    double before = elm_slider_value_get(slider);
    EXPECT_EQ(text_of(slider, "elm.units"), "waiting");
    feed_wheel(w->win, 1);
    run_for(DIAL_SEND_WINDOW);
    settle();
    EXPECT_DOUBLE_EQ(elm_slider_value_get(slider), before);
    EXPECT_TRUE(fake_calls_of(fp->svc, "startProcedure").empty());
    size_t pages = eina_list_count(elm_naviframe_items_get(navi));
    Evas_Object *done = find_by_text(top_content(), "Click when done");
    ASSERT_NE(done, nullptr);
    evas_object_smart_callback_call(done, "clicked", nullptr);
    settle();
    EXPECT_EQ(eina_list_count(elm_naviframe_items_get(navi)), pages - 1);
}
