// A file page's footer with the focused file's estimate and filament: shown
// once read, the name until then and for files that tell neither, and only
// the file the focus rests on is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <Ecore_File.h>

#include "core/user_settings.h"
#include "print_app.h"
#include "screens/files/facts_footer.h"
#include "screens/files/file_browser.h"
#include "storage/gcode_reader.h"
#include "storage/internal_storage.h"
#include "ui/pooled_list.h"
#include "ui/ui_input.h"
#include "ui_settle.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A shorter rest on a row for the tests that wait it out on every file; it
// still outlasts a knob step, so a row the focus passes is not read.
// (OnlyTheFileTheFocusRestsOnIsRead walks with the program's own rest.)
constexpr double QUICK_REST = 0.1;

struct FooterFixture : PrintFixture {
    std::string folder, data;

    void SetUp() override
    {
        PrintFixture::SetUp();
        char a[] = "/tmp/orvane-footer-XXXXXX", b[] = "/tmp/orvane-footer-data-XXXXXX";
        ASSERT_TRUE(mkdtemp(a));
        ASSERT_TRUE(mkdtemp(b));
        folder = a;
        data = b;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        user_settings_reset();
        internal_storage_set(folder.c_str());
        gcode_facts_cache_clear();
        input_catcher_add(w->win);
        window_focus_in(w->win);
        ui_settle(0);
    }
    void TearDown() override
    {
        internal_storage_set(nullptr);
        PrintFixture::TearDown();
        run_until([] { return ecore_thread_active_get() == 0 && ecore_thread_pending_get() == 0; });
        gcode_facts_cache_clear();
        user_settings_reset();
        ecore_file_recursive_rm(folder.c_str());
        ecore_file_recursive_rm(data.c_str());
    }
    // A copy of a sample file under another name.
    void copy(const char *sample, const std::string &name)
    {
        const char *dir = getenv("ORVANE_SAMPLES_DIR");
        ASSERT_TRUE(dir);
        ASSERT_TRUE(ecore_file_cp((std::string(dir) + "/" + sample).c_str(), (folder + "/" + name).c_str()));
    }
    Evas_Object *list() const
    {
        for (Evas_Object *s : find_widgets(top_content(), "Elm_Scroller"))
            if (pooled_list_is(s)) return s;
        return nullptr;
    }
    Evas_Object *footer_label() const
    {
        std::vector<Evas_Object *> labels = find_widgets(top_content(), "Elm_Label");
        return labels.empty() ? nullptr : labels.back();
    }
    std::string footer() const
    {
        Evas_Object *label = footer_label();
        return label ? text_of(label) : "";
    }
    void wheel(int z)
    {
        feed_wheel(w->win, z);
        ecore_main_loop_iterate();
    }
    // The file page; rest, when given, is how long the focus rests on a row
    // before its file is read.
    void open(double rest = 0)
    {
        menu_internal_storage(&state);
        ui_settle();
        ASSERT_NE(list(), nullptr);
        if (rest > 0) facts_footer_rest_set(footer_label(), rest);
    }
    // The focus onto entry index, step by step.
    void focus_to(size_t index)
    {
        for (int i = 0; i < 100 && pooled_list_focus_get(list()) < index; i++) wheel(1);
        for (int i = 0; i < 100 && pooled_list_focus_get(list()) > index; i++) wheel(-1);
    }
};

}  // namespace

// Each row's footer: a file's facts once read, the name of a file that
// tells neither, of a folder and of "Return".
TEST_F(FooterFixture, FocusedFileShowsItsEstimateAndFilament)
{
    ecore_file_mkdir((folder + "/calibration").c_str());
    copy("benchy.gcode", "benchy.gcode");
    copy("phone_stand.gcode", "phone stand <v2>.gcode");
    copy("plain.gcode", "plain.gcode");
    copy("broken/binary_junk.gcode", "junk.gcode");
    open(QUICK_REST);
    // Return, calibration, benchy, junk, phone stand, plain, the sort row.
    const struct {
        size_t index;
        const char *name;       // until the file is read, and for rows that are no file
        const char *facts;      // null: the name stays
    } cases[] = {
        {2, "benchy.gcode", "1 h 02 min \u00b7 12 g"},
        {4, "phone stand &lt;v2&gt;.gcode", "1 h 23 min \u00b7 2.3 m"},
        {5, "plain.gcode", nullptr},
        {3, "junk.gcode", nullptr},
        {1, "calibration", nullptr},
        {0, "Return", nullptr},
        {2, "benchy.gcode", "1 h 02 min \u00b7 12 g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        unsigned long reads = gcode_facts_files_read();
        focus_to(c.index);
        ASSERT_EQ(pooled_list_focus_get(list()), c.index);
        const _filelist_entry_data *row = file_browser_row_at(list(), c.index);
        ASSERT_NE(row, nullptr);
        bool file = row->name && !row->is_dir;
        std::string path = file_browser_row_path(row);
        bool kept = file && gcode_facts_cached(path.c_str()) != nullptr;
        if (!kept) {
            EXPECT_EQ(footer(), c.name);
        }
        if (file) {
            ASSERT_TRUE(run_until([&] { return gcode_facts_cached(path.c_str()) != nullptr; }));
            for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
            EXPECT_EQ(gcode_facts_files_read(), reads + (kept ? 0 : 1));
        } else {
            EXPECT_EQ(gcode_facts_files_read(), reads) << "a row that is no file reads nothing";
        }
        EXPECT_EQ(footer(), c.facts ? c.facts : c.name);
    }
}

// Walking the knob over a long list reads nothing while the focus moves;
// only the file it rests on is read, once.
TEST_F(FooterFixture, OnlyTheFileTheFocusRestsOnIsRead)
{
    char name[32];
    for (int i = 0; i < 40; i++) {
        snprintf(name, sizeof name, "part%02d.gcode", i);
        copy("benchy.gcode", name);
    }
    open();
    unsigned long reads = gcode_facts_files_read();
    for (int i = 0; i < 30; i++) wheel(1);
    ASSERT_EQ(pooled_list_focus_get(list()), 30u);
    EXPECT_EQ(footer(), "part29.gcode");
    ASSERT_TRUE(run_until([&] { return footer() == "1 h 02 min \u00b7 12 g"; }));
    EXPECT_EQ(gcode_facts_files_read(), reads + 1);
}

// The page goes while the focus rests or the file is read: nothing is
// left to touch it.
TEST_F(FooterFixture, PageGoneWhileReading)
{
    copy("benchy.gcode", "benchy.gcode");
    for (bool reading : {false, true}) {
        SCOPED_TRACE(reading);
        gcode_facts_cache_clear();
        open(QUICK_REST);
        unsigned long reads = gcode_facts_files_read();
        focus_to(1);
        if (reading) {
            ASSERT_TRUE(run_until([&] { return gcode_facts_files_read() > reads; }));
        }
        elm_naviframe_item_pop(navi);
        ui_settle();
        ASSERT_TRUE(run_until([] { return ecore_thread_active_get() == 0 && ecore_thread_pending_get() == 0; }));
        for (int i = 0; i < 3; i++) ecore_main_loop_iterate();
    }
}
