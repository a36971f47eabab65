// The progress page of a long procedure, refreshed on its update event.
#include <string>

#include <Elementary.h>
#include <gtest/gtest.h>

#include "core/record_watch.h"
#include "harness.h"
#include "printer/print_data.h"
#include "printer/procedures.h"
#include "screens/print/procedure_progress.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Builds the progress page from a print_data record, changes the record, and reads the page's
// widgets back. The page takes its first values when it is built; later ones reach it through
// post(), which announces the change and turns the main loop. Title and pulsing are settled at
// build time, while status, job name and the value of a measured bar follow the record. The
// procedure here is a local one, so the global table is left alone.
class Progress : public ::testing::Test {
protected:
    TestWindow w;
    procedure_data proc{};
    print_data rec{};

    void SetUp() override
    {
        proc.key = "FIRMWARE_UPDATE";
        procedure_meta_set(&proc, &rec);
        rec.title = "Updating firmware";
    }
    void post()
    {
        record_changed(&rec);
        for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
    }
    // In page order: title at 0, status at 1, job name at 2.
    std::vector<Evas_Object *> labels(Evas_Object *page) { return find_widgets(page, "Elm_Label"); }
};

}  // namespace

TEST_F(Progress, ShowsTheRecordAndFollowsItsUpdates)
{
    rec.value = 0.25;
    // Holds characters that are markup to a label; the text has to be escaped on the way in to
    // read back unchanged.
    std::string name = "fw <1.2> & more";
    rec.jobname = name.data();
    Evas_Object *page = ui_widget_progress(w.win, &proc);
    ASSERT_NE(page, nullptr);
    auto l = labels(page);
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(text_of(l[0]), "Updating firmware");
    EXPECT_EQ(text_of(l[1]), "Unknown status");
    // The returned string belongs to the caller, hence the free below.
    char *plain = elm_entry_markup_to_utf8(elm_object_text_get(l[2]));
    EXPECT_STREQ(plain, "fw <1.2> & more");
    free(plain);
    auto bars = find_widgets(page, "Elm_Progressbar");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_DOUBLE_EQ(elm_progressbar_value_get(bars[0]), 0.25);
    EXPECT_FALSE(elm_progressbar_pulse_get(bars[0]));

    // Status NULL until now: the first update empties the line.
    rec.value = 0.75;
    std::string name2 = "second";
    rec.jobname = name2.data();
    rec.title = "changed";
    post();
    EXPECT_EQ(text_of(l[1]), " ");  // blank: nothing shown
    EXPECT_EQ(text_of(l[2]), "second");
    EXPECT_EQ(text_of(l[0]), "Updating firmware");
    EXPECT_DOUBLE_EQ(elm_progressbar_value_get(bars[0]), 0.75);
    rec.status = "Writing";
    post();
    EXPECT_EQ(text_of(l[1]), "Writing");
    evas_object_del(page);
}

TEST_F(Progress, UnknownProgressPulsesAndKeepsPulsing)
{
    rec.value = -1;
    Evas_Object *page = ui_widget_progress(w.win, &proc);
    ASSERT_NE(page, nullptr);
    auto bars = find_widgets(page, "Elm_Progressbar");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(elm_progressbar_pulse_get(bars[0]));
    // No job name is set, so its line is blank.
    EXPECT_EQ(text_of(labels(page)[2]), " ");
    // A known value arriving later does not turn the pulsing bar into a measured one.
    rec.value = 0.5;
    post();
    EXPECT_TRUE(elm_progressbar_pulse_get(bars[0]));
    evas_object_del(page);
}

TEST_F(Progress, NoHandlerOutlivesThePage)
{
    Evas_Object *first = ui_widget_progress(w.win, &proc);
    ASSERT_NE(first, nullptr);
    evas_object_del(first);
    // Turns the loop so that deletion work left for later is done before the next page is built.
    for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
    // A page built later still follows the event; the deleted page's handler
    // is gone (the sanitized build reports any use of its freed record).
    Evas_Object *second = ui_widget_progress(w.win, &proc);
    ASSERT_NE(second, nullptr);
    std::string name = "late";
    rec.jobname = name.data();
    post();
    EXPECT_EQ(text_of(labels(second)[2]), "late");
    evas_object_del(second);
}

TEST_F(Progress, NothingWithoutRecord)
{
    // Undoes the binding from SetUp: a null record leaves the procedure without one.
    procedure_meta_set(&proc, nullptr);
    EXPECT_EQ(ui_widget_progress(w.win, &proc), nullptr);
    EXPECT_EQ(ui_widget_progress(w.win, nullptr), nullptr);
}
