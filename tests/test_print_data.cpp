// The print job record and the progress records: filling the job from a
// chosen file, and the clear that ends a print.
#include <gtest/gtest.h>

#include "core/dbus_util.h"

#include <cstdlib>
#include <cstring>

#include "app/orvane_data.h"
#include "harness.h"
#include "printer/print_data.h"
#include "printer/procedures.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct PrintDataFixture : ::testing::Test {
    orvane_data state{};

    void SetUp() override
    {
        state.procedures = procedures;
        procedure_meta_set(&procedures[PROC_PRINT], &progressbars[PROC_PRINT]);
    }
    void TearDown() override
    {
        orvane_print_data_clear(&state.print);
        print_clear(&progressbars[PROC_PRINT]);
    }
};

}  // namespace

TEST(ProgressBars, OnlyPrintAndFirmwareRowsAreFilled)
{
    EXPECT_STREQ(progressbars[PROC_PRINT].title, "Printing");
    EXPECT_EQ(progressbars[PROC_PRINT].proc_key, PROC_PRINT);
    EXPECT_STREQ(progressbars[PROC_FIRMWARE_UPDATE].title, "Updating firmware");
    EXPECT_EQ(progressbars[PROC_FIRMWARE_UPDATE].proc_key, PROC_FIRMWARE_UPDATE);
    for (int key = PROC_NONE; key < PROC_PRINT; key++) {
        SCOPED_TRACE(key);
        EXPECT_EQ(progressbars[key].title, nullptr);
        EXPECT_EQ(progressbars[key].proc_key, PROC_NONE);
    }
    for (const print_data &p : progressbars) {
        EXPECT_EQ(p.jobname, nullptr);
        EXPECT_EQ(p.value, 0.0);
        EXPECT_EQ(p.time, 0);
    }
}

// The material wizards' procedures have records of their own, each named
// for its row, so that their progress never lands in the print's record.
TEST(ProgressBars, MaterialWizardRowsAreTheirOwn)
{
    struct { procedure_key key; const char *title; } rows[] = {
        {PROC_MATERIAL_UNLOAD, "Remove Material"},
        {PROC_MATERIAL_LOAD, "Insert Material"},
    };
    ASSERT_EQ(std::size(progressbars), static_cast<size_t>(PROC_MATERIAL_LOAD + 1));
    for (auto &r : rows) {
        SCOPED_TRACE(r.title);
        EXPECT_STREQ(progressbars[r.key].title, r.title);
        EXPECT_EQ(progressbars[r.key].proc_key, r.key);
    }
}

TEST(ProgressBars, PrintClearResetsOnlyNameTimesAndValue)
{
    print_data p{};
    p.title = "Printing";
    p.jobname = strdup("benchy");
    p.url = nullptr;
    p.time = 300;
    p.total_time = 900;
    p.value = 0.6;
    p.material = 4.5;
    p.block = true;
    p.proc_key = PROC_PRINT;
    print_clear(&p);
    EXPECT_EQ(p.jobname, nullptr);
    EXPECT_EQ(p.time, 0);
    EXPECT_EQ(p.total_time, 0);
    EXPECT_EQ(p.value, 0.0);
    EXPECT_STREQ(p.title, "Printing");
    EXPECT_EQ(p.material, 4.5);
    EXPECT_TRUE(p.block);
    EXPECT_EQ(p.proc_key, PROC_PRINT);
    print_clear(&p);   // repeated: nothing left to release
    print_clear(nullptr);
    EXPECT_EQ(p.jobname, nullptr);
}

// Each row: the chosen path, the job name and the address it gives.
struct SetCase {
    const char *name;
    const char *path;
    const char *jobname;
    const char *url;
};

class PrintDataSet : public PrintDataFixture, public ::testing::WithParamInterface<SetCase> {};

TEST_P(PrintDataSet, NameIsBaseNameWithoutLastExtension)
{
    const SetCase &c = GetParam();
    state.print.value = 0.25;
    orvane_print_data_set(&state.print, c.path);
    ASSERT_NE(state.print.jobname, nullptr);
    ASSERT_NE(state.print.url, nullptr);
    EXPECT_STREQ(state.print.jobname, c.jobname);
    EXPECT_STREQ(state.print.url, c.url);
    EXPECT_EQ(state.print.time, 12);
    EXPECT_EQ(state.print.material, 100.23);
    ASSERT_NE(state.print.flags, nullptr);
    EXPECT_STREQ(state.print.flags, "");
    EXPECT_EQ(state.print.value, 0.25);   // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PrintDataSet,
    ::testing::Values(SetCase{"plain", "/home/user/cube.gcode", "cube", "file:///home/user/cube.gcode"},
                      SetCase{"two_dots", "/home/part.v2.gcode", "part.v2", "file:///home/part.v2.gcode"},
                      SetCase{"no_extension", "/media/usb/README", "README", "file:///media/usb/README"},
                      SetCase{"markup_in_name", "/home/<b>&amp.gcode", "<b>&amp",
                              "file:///home/<b>&amp.gcode"},
                      SetCase{"spaces", "/run/media/My Stick/big part.g", "big part",
                              "file:///run/media/My Stick/big part.g"},
                      // UTF-8 names, "%" included, are sent exactly as they are.
                      SetCase{"utf8_and_percent", "/home/caf\xC3\xA9 100%.gcode", "caf\xC3\xA9 100%",
                              "file:///home/caf\xC3\xA9 100%.gcode"},
                      // The name a legacy-encoded one would percent-encode
                      // to is a file of its own, sent as it is.
                      SetCase{"percent_name", "/media/usb/caf%E9.gcode", "caf%E9",
                              "file:///media/usb/caf%E9.gcode"}),
    [](const auto &info) { return std::string(info.param.name); });

// A path that is not valid UTF-8 (a name or folder in a legacy encoding)
// has no address: the job is not set, the previous one stays, and the log
// says why. Any address made of it would be another file's.
TEST_F(PrintDataFixture, PathNotUtf8GetsNoAddress)
{
    struct { const char *name; const char *path; const char *shown; } cases[] = {
        {"latin1 name", "/media/usb/caf\xE9.gcode", "/media/usb/caf\xEF\xBF\xBD.gcode"},
        {"latin1 folder", "/media/usb/\xC4rger/a.gcode", "/media/usb/\xEF\xBF\xBDrger/a.gcode"},
        {"cut sequence", "/home/a\xC3.gcode", "/home/a\xEF\xBF\xBD.gcode"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_url_from_path(c.path), "");
        ASSERT_TRUE(orvane_print_data_set(&state.print, "/home/keep.gcode"));
        state.print.time = 77;
        LogCapture log;
        EXPECT_FALSE(orvane_print_data_set(&state.print, c.path));
        EXPECT_EQ(log.count(EINA_LOG_LEVEL_ERR, std::string("No address for ") + c.shown +
                                                    ": its name is not valid UTF-8"), 1) << log.dump();
        EXPECT_STREQ(state.print.jobname, "keep");
        EXPECT_STREQ(state.print.url, "file:///home/keep.gcode");
        EXPECT_EQ(state.print.time, 77);
    }
}

TEST_F(PrintDataFixture, SecondChoiceReplacesNameAndAddress)
{
    orvane_print_data_set(&state.print, "/home/a.gcode");
    orvane_print_data_set(&state.print, "/home/longer_name.gcode");
    EXPECT_STREQ(state.print.jobname, "longer_name");
    EXPECT_STREQ(state.print.url, "file:///home/longer_name.gcode");
}

TEST_F(PrintDataFixture, AbsentPathIsLoggedAndChangesNothing)
{
    orvane_print_data_set(&state.print, "/home/keep.gcode");
    state.print.time = 77;
    LogCapture log;
    orvane_print_data_set(&state.print, nullptr);
    EXPECT_EQ(log.count(EINA_LOG_LEVEL_CRITICAL, "Incorrect filename passed (null)"), 1) << log.dump();
    EXPECT_STREQ(state.print.jobname, "keep");
    EXPECT_STREQ(state.print.url, "file:///home/keep.gcode");
    EXPECT_EQ(state.print.time, 77);
}

// The record holds no page's widgets or timers (the pages own theirs):
// clearing drops the job and the PRINT progress figures only.
TEST_F(PrintDataFixture, ClearDropsJobAndPrintProgress)
{
    orvane_print_data_set(&state.print, "/home/cube.gcode");
    state.print.value = 0.5;
    state.print.block = true;
    state.print.block_active = true;
    print_data &meta = progressbars[PROC_PRINT];
    meta.jobname = strdup("cube");
    meta.time = 120;
    meta.total_time = 600;
    meta.value = 0.8;

    orvane_print_data_clear(&state.print);

    EXPECT_EQ(state.print.jobname, nullptr);
    EXPECT_EQ(state.print.url, nullptr);
    EXPECT_STREQ(state.print.flags, "");
    // Kept: the job's time, value, material and flags of the prompts.
    EXPECT_EQ(state.print.time, 12);
    EXPECT_EQ(state.print.value, 0.5);
    EXPECT_EQ(state.print.material, 100.23);
    EXPECT_TRUE(state.print.block);
    EXPECT_TRUE(state.print.block_active);
    // The PRINT progress record is emptied, its title and key stay.
    EXPECT_EQ(meta.jobname, nullptr);
    EXPECT_EQ(meta.time, 0);
    EXPECT_EQ(meta.total_time, 0);
    EXPECT_EQ(meta.value, 0.0);
    EXPECT_STREQ(meta.title, "Printing");
    EXPECT_EQ(meta.proc_key, PROC_PRINT);

    orvane_print_data_clear(&state.print);   // harmless when repeated
    EXPECT_EQ(state.print.jobname, nullptr);
    EXPECT_EQ(state.print.time, 12);
}
