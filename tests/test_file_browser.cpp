// The file browser on fixture folders: which entries are listed and in what
// order, their labels and icons, sub-directory pages, the knob walking a
// long page row by row, the medium page, and choosing a file to print.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <Ecore_File.h>

#include "ui/row_marquee.h"
#include "core/dbus_util.h"
#include "fake_disks.h"
#include "fake_systemd.h"
#include "orvane_config.h"
#include "print_app.h"
#include "screens_fixture.h"
#include "screens/files/file_browser.h"
#include "screens/main_menu.h"
#include "storage/internal_storage.h"
#include "storage/mounts.h"
#include "core/user_settings.h"
#include "screens/files/file_sort.h"
#include "ui/ui_input.h"
#include "ui/pooled_list.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// systemd for the whole binary, up before start-up asks it for its mount
// units (the private bus would otherwise try to start the real one).
sim::fake_systemd *systemd = nullptr;
struct SystemdUp : ::testing::Environment {
    void SetUp() override
    {
        systemd = sim::fake_systemd_start();
        if (systemd) run_until([] { return systemd->svc.owns_name; });
    }
    void TearDown() override
    {
        sim::fake_systemd_stop(systemd);
        systemd = nullptr;
    }
};
::testing::Environment *const systemd_up = ::testing::AddGlobalTestEnvironment(new SystemdUp);

// A folder under /tmp, removed with everything in it at the end.
struct Folder {
    std::string path;
    Folder()
    {
        char tmpl[] = "/tmp/orvane-files-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
    }
    ~Folder()
    {
        if (!path.empty()) ecore_file_recursive_rm(path.c_str());
    }
    std::string file(const std::string &name) const
    {
        std::string p = path + "/" + name;
        FILE *f = fopen(p.c_str(), "w");
        if (f) {
            fputs("G28\n", f);
            fclose(f);
        }
        return p;
    }
    std::string dir(const std::string &name) const
    {
        std::string p = path + "/" + name;
        ecore_file_mkpath(p.c_str());
        return p;
    }
};

struct Row {
    std::string label;
    bool is_dir;
    bool has_path;
};

struct BrowserFixture : PrintFixture {
    Folder folder;
    Folder data;   // the user's data folder: where the file order is kept
    Evas_Object *knob = nullptr;

    void SetUp() override
    {
        PrintFixture::SetUp();
        ASSERT_FALSE(folder.path.empty());
        ASSERT_FALSE(data.path.empty());
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        user_settings_reset();
        internal_storage_set(folder.path.c_str());
        // The knob catcher over everything, as start-up lays it.
        knob = input_catcher_add(w->win);
        // The buffer engine starts focused without telling the window; a
        // focus out and in gives it the focus a window manager would.
        window_focus_in(w->win);
        ui_settle(0);
        ASSERT_TRUE(elm_object_focus_get(w->win));
    }
    void TearDown() override
    {
        internal_storage_set(nullptr);
        PrintFixture::TearDown();
        user_settings_reset();
    }

    size_t depth() const { return states().size(); }

    // The list of the top page.
    Evas_Object *list() const
    {
        for (Evas_Object *s : widgets_of(top_content(), "Elm_Scroller"))
            if (pooled_list_is(s)) return s;
        return nullptr;
    }
    // The texts of the top page's labels: title first, footer last.
    std::vector<std::string> labels() const
    {
        std::vector<std::string> out;
        for (Evas_Object *l : widgets_of(top_content(), "Elm_Label")) out.push_back(text_of(l));
        return out;
    }
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        Evas_Object *l = list();
        for (size_t i = 0; i < pooled_list_count(l); i++) {
            const _filelist_entry_data *r = file_browser_row_at(l, i);
            if (!r) continue;
            out.push_back({r->label, r->is_dir, r->name != nullptr});
        }
        return out;
    }
    std::vector<std::string> row_labels() const
    {
        std::vector<std::string> out;
        for (const Row &r : rows()) out.push_back(r.label);
        return out;
    }
    // The focused entry: the window's focus on the row that shows it.
    int focused_index() const
    {
        Evas_Object *l = list();
        if (!l || !pooled_list_has_focus(l)) return -1;
        size_t focus = pooled_list_focus_get(l), top = pooled_list_top_get(l);
        if (focus < top || elm_object_focused_object_get(w->win) != pooled_list_row_get(l, focus - top)) return -2;
        return static_cast<int>(focus);
    }
    std::string focused_label() const
    {
        int focus = focused_index();
        const _filelist_entry_data *r = focus >= 0 ? file_browser_row_at(list(), static_cast<size_t>(focus)) : nullptr;
        return r ? r->label : "";
    }
    void wheel(int z)
    {
        feed_wheel(w->win, z);
        ui_settle(0);
    }
    void press()
    {
        feed_key(w->win, "Return");
        ui_settle();
    }
    void open_internal()
    {
        menu_internal_storage(&state);
        ui_settle();
    }
};

using strings = std::vector<std::string>;

}  // namespace

// Hidden entries are never listed; plain files only when their extension is
// a beginning of "gcode"; directories whatever their name, before the files.
TEST_F(BrowserFixture, ListsDirectoriesThenAcceptedFiles)
{
    for (const char *f : {"part.gcode", "part.g", "part.gco", "PART.GCODE", "part.gcodex", "part.nc", "part",
                          "part.", "a.gcode", ".hidden.gcode", "b.gc", "c.gcod"})
        folder.file(f);
    for (const char *d : {"zeta", "model.stl", ".hiddendir", "alpha"}) folder.dir(d);
    folder.file(".hiddendir/inside.gcode");

    open_internal();
    ASSERT_EQ(depth(), 2u);
    EXPECT_EQ(states().back(), PAGE_NORMAL);
    EXPECT_EQ(row_labels(), (strings{"Return", "alpha", "model.stl", "zeta", "a.gcode", "b.gc", "c.gcod",
                                     "part.g", "part.gco", "part.gcode", "Sort: A-Z"}));
    std::vector<Row> r = rows();
    EXPECT_FALSE(r[0].has_path);
    EXPECT_FALSE(r.back().has_path);   // the sort row
    for (size_t i = 1; i + 1 < r.size(); i++) {
        EXPECT_TRUE(r[i].has_path) << r[i].label;
        EXPECT_EQ(r[i].is_dir, i <= 3) << r[i].label;
    }
    strings l = labels();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l.front(), "Internal storage");
    // The footer names the focused row; the page opens on "Return".
    EXPECT_EQ(focused_label(), "Return");
    EXPECT_EQ(l.back(), "Return");
    EXPECT_NE(widgets_of(top_content(), "Elm_Separator").size(), 0u);

    // The icons of the rows on screen.
    int checked = 0;
    for (size_t i = 0; i < pooled_list_rows_shown(list()); i++) {
        const _filelist_entry_data *row = file_browser_row_at(list(), pooled_list_top_get(list()) + i);
        ASSERT_NE(row, nullptr);
        Evas_Object *icon = elm_object_part_content_get(pooled_list_row_get(list(), i), "icon");
        EXPECT_EQ(icon == nullptr, row->label == std::string("Sort: A-Z")) << row->label;
        if (!icon) continue;
        const char *expected = !row->name ? "user-home" : row->is_dir ? "folder" : "file";
        const char *name = elm_icon_standard_get(icon);
        EXPECT_STREQ(name ? name : "", expected) << row->label;
        checked++;
    }
    EXPECT_GE(checked, 1);
}

// A symbolic link to a directory is a directory; one to a G-code file is a
// file; the kind of a link costs one stat, plain entries none.
TEST_F(BrowserFixture, LinksListedAsWhatTheyPointAt)
{
    std::string target = folder.dir("real");
    folder.file("real/x.gcode");
    ASSERT_EQ(symlink(target.c_str(), (folder.path + "/link").c_str()), 0);
    ASSERT_EQ(symlink((target + "/x.gcode").c_str(), (folder.path + "/y.gcode").c_str()), 0);
    folder.file("z.gcode");
    open_internal();
    EXPECT_EQ(row_labels(), (strings{"Return", "link", "real", "y.gcode", "z.gcode", "Sort: A-Z"}));
    std::vector<Row> r = rows();
    EXPECT_TRUE(r[1].is_dir);
    EXPECT_FALSE(r[3].is_dir);
    EXPECT_EQ(file_browser_stat_count(), 2u);
}

// A page shows only what lies inside its root (the medium, or the internal
// storage): links that resolve outside it, absolute or relative, to a
// folder or a file, are not listed, on the top page or below it; a link
// that stays inside is listed, and the printer is sent the file it leads
// to. A link turned outward after it was listed sends nothing and says so.
TEST_F(BrowserFixture, LinksOutOfTheRootNotListedNorSent)
{
    Folder outside;
    ASSERT_FALSE(outside.path.empty());
    std::string secret = outside.file("secret.gcode");
    std::string p = folder.path + "/";
    ASSERT_EQ(symlink("/", (p + "escape").c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), (p + "shadow.gcode").c_str()), 0);
    ASSERT_EQ(symlink(outside.path.c_str(), (p + "elsewhere").c_str()), 0);
    ASSERT_EQ(symlink("../", (p + "up").c_str()), 0);
    std::string sub = folder.dir("sub");
    ASSERT_EQ(symlink("../../", (sub + "/upup").c_str()), 0);
    ASSERT_EQ(symlink(("../" + folder.path.substr(folder.path.rfind('/') + 1) + "/../").c_str(),
                      (sub + "/round.gcode").c_str()),
              0);
    folder.file("sub/real.gcode");
    ASSERT_EQ(symlink("sub/real.gcode", (p + "inside.gcode").c_str()), 0);
    ASSERT_EQ(symlink(sub.c_str(), (p + "to_sub").c_str()), 0);
    open_internal();
    EXPECT_EQ(row_labels(), (strings{"Return", "sub", "to_sub", "inside.gcode", "Sort: A-Z"}));

    // Below the top page the same root holds.
    wheel(1);
    ASSERT_EQ(focused_label(), "sub");
    press();
    EXPECT_EQ(row_labels(), (strings{"Return", "real.gcode", "Sort: A-Z"}));
    ui_stack_pop(state.navi);
    ui_settle();

    // The link inside: the file it leads to is sent.
    while (focused_label() != "inside.gcode" && focused_index() >= 0 && focused_index() < 4) wheel(1);
    ASSERT_EQ(focused_label(), "inside.gcode");
    press();
    ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
    EXPECT_NE(calls("startProcedure")[0].args.find("\"url\":v:s:\"file://" + sub + "/real.gcode\""), std::string::npos)
        << calls("startProcedure")[0].args;
}

// A link listed while it led inside, turned outward before it is chosen:
// nothing is sent, the page says why and OK goes back to the list.
TEST_F(BrowserFixture, LinkTurnedOutwardAfterListingNotSent)
{
    Folder outside;
    ASSERT_FALSE(outside.path.empty());
    std::string secret = outside.file("secret.gcode");
    std::string inner = folder.file("inner.gcode");
    std::string link = folder.path + "/turn.gcode";
    ASSERT_EQ(symlink(inner.c_str(), link.c_str()), 0);
    open_internal();
    ASSERT_EQ(row_labels(), (strings{"Return", "inner.gcode", "turn.gcode", "Sort: A-Z"}));
    ASSERT_EQ(unlink(link.c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
    LogCapture log;
    wheel(1);
    wheel(1);
    ASSERT_EQ(focused_label(), "turn.gcode");
    press();
    EXPECT_TRUE(log.contains("Not sending " + link + ": it is gone or leads out of " + folder.path)) << log.dump();
    ASSERT_EQ(depth(), 3u);
    ASSERT_TRUE(bus_settle());
    EXPECT_TRUE(calls("startProcedure").empty());
    press();
    EXPECT_EQ(depth(), 2u);
}

// Names are outside text: escaped before they become row labels, made
// valid UTF-8 for the label, kept byte for byte in the row's path.
TEST_F(BrowserFixture, LabelsEscapedPathsKept)
{
    folder.file("a<b>&c.gcode");
    const std::string raw = "caf\xe9.gcode";
    folder.file(raw);
    open_internal();
    strings l = row_labels();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], "Sort: A-Z");
    EXPECT_EQ(l[1], "a&lt;b&gt;&amp;c.gcode");
    EXPECT_TRUE(utf8_valid(l[2])) << l[2];
    EXPECT_EQ(l[2], "caf\xEF\xBF\xBD.gcode");
    const _filelist_entry_data *row = file_browser_row_at(list(), 2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->name), raw);
    EXPECT_EQ(file_browser_row_path(row), folder.path + "/" + raw);
}

// Two names that differ only by a control character never look the same:
// the character shows as "?", the path keeps it.
TEST_F(BrowserFixture, ControlCharactersInNamesShown)
{
    folder.file("newline.gcode");
    folder.file("new\nline.gcode");
    folder.file("tab\tbed.gcode");
    open_internal();
    strings l = row_labels();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(std::count(l.begin(), l.end(), "new?line.gcode"), 1) << l[1] << " " << l[2];
    EXPECT_EQ(std::count(l.begin(), l.end(), "newline.gcode"), 1);
    EXPECT_EQ(std::count(l.begin(), l.end(), "tab?bed.gcode"), 1);
    for (size_t i = 1; i < 4; i++) {
        const _filelist_entry_data *row = file_browser_row_at(list(), i);
        ASSERT_NE(row, nullptr);
        if (std::string(row->label) == "new?line.gcode") {
            EXPECT_EQ(file_browser_row_path(row), folder.path + "/new\nline.gcode");
        }
    }
}

// A name that is not valid UTF-8 is listed but has no address for the
// printer: choosing it says so and sends nothing; OK goes back to the list.
// The valid name that its bytes would percent-encode to, in the same
// folder, is sent as it is, so no two files share an address.
TEST_F(BrowserFixture, NameNotUtf8ListedButNotSent)
{
    const std::string raw = "caf\xe9.gcode";
    folder.file(raw);
    folder.file("caf%E9.gcode");
    open_internal();
    ASSERT_EQ(row_labels(), (strings{"Return", "caf%E9.gcode", "caf\xEF\xBF\xBD.gcode", "Sort: A-Z"}));
    LogCapture log;
    wheel(1);
    wheel(1);
    ASSERT_EQ(focused_label(), "caf\xEF\xBF\xBD.gcode");
    press();
    ASSERT_EQ(depth(), 3u);
    EXPECT_EQ(labels(), (strings{"This name cannot be<br>sent to the printer.<br>Rename the file."}));
    std::vector<Evas_Object *> buttons = widgets_of(top_content(), "Elm_Button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(text_of(buttons[0]), "OK");
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_WARN, "Not sending " + folder.path + "/caf\xEF\xBF\xBD.gcode: its name is not "
                                             "valid UTF-8")) << log.dump();
    int width = 0, height = 0;
    evas_object_geometry_get(w->win, nullptr, nullptr, &width, &height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 64);
    ASSERT_TRUE(bus_settle());
    EXPECT_TRUE(calls("startProcedure").empty());
    EXPECT_EQ(state.print.url, nullptr);

    // OK: back on the list, the knob where it was.
    press();
    ASSERT_EQ(depth(), 2u);
    EXPECT_EQ(row_labels(), (strings{"Return", "caf%E9.gcode", "caf\xEF\xBF\xBD.gcode", "Sort: A-Z"}));
    wheel(-1);
    ASSERT_EQ(focused_label(), "caf%E9.gcode");
    press();
    ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
    EXPECT_EQ(calls("startProcedure")[0].args,
              "s:\"PRINT\" a{sv}:{\"name\":v:s:\"caf%E9\",\"url\":v:s:\"file://" + folder.path +
                  "/caf%E9.gcode\"}");
}

// Only directories and regular files are offered, links followed: a named
// pipe, a loop of links, a link to nowhere or to a pipe named like a print
// file get no row; a directory named *.gcode is a directory to enter.
TEST_F(BrowserFixture, OnlyRegularFilesOffered)
{
    std::string p = folder.path + "/";
    ASSERT_EQ(mkfifo((p + "pipe.gcode").c_str(), 0644), 0);
    ASSERT_EQ(symlink((p + "self.gcode").c_str(), (p + "self.gcode").c_str()), 0);
    ASSERT_EQ(symlink((p + "loop_b.gcode").c_str(), (p + "loop_a.gcode").c_str()), 0);
    ASSERT_EQ(symlink((p + "loop_a.gcode").c_str(), (p + "loop_b.gcode").c_str()), 0);
    ASSERT_EQ(symlink((p + "gone.gcode").c_str(), (p + "dangling.gcode").c_str()), 0);
    ASSERT_EQ(symlink((p + "pipe.gcode").c_str(), (p + "to_pipe.gcode").c_str()), 0);
    folder.dir("model.gcode");
    folder.file("real.gcode");
    ASSERT_EQ(symlink((p + "real.gcode").c_str(), (p + "to_real.gcode").c_str()), 0);
    open_internal();
    EXPECT_EQ(row_labels(), (strings{"Return", "model.gcode", "real.gcode", "to_real.gcode", "Sort: A-Z"}));
    std::vector<Row> r = rows();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_TRUE(r[1].is_dir);
    EXPECT_FALSE(r[2].is_dir);
    EXPECT_FALSE(r[3].is_dir);
    // The pipe's own entry says what it is; the six links are resolved, and
    // only the two that lead somewhere are tested with a stat.
    EXPECT_EQ(file_browser_stat_count(), 2u);

    // Sorted by time, the stat of every entry decides the same way.
    ui_stack_pop(state.navi);
    ui_settle();
    user_settings_file_order_set(FILE_ORDER_NEWEST);
    open_internal();
    strings newest = row_labels();
    ASSERT_EQ(newest.size(), 5u);
    EXPECT_EQ(newest[1], "model.gcode");
    EXPECT_EQ(strings(newest.begin() + 2, newest.end() - 1).size(), 2u);
    for (const char *name : {"real.gcode", "to_real.gcode"})
        EXPECT_NE(std::find(newest.begin(), newest.end(), std::string(name)), newest.end()) << name;
    EXPECT_EQ(newest.back(), "Sort: newest first");
}

// A sub-directory page is titled with the directory's name and its "Return"
// row comes back to the page it was opened from; the knob handlers of the
// popped page are gone with it.
TEST_F(BrowserFixture, SubdirectoryPageTitledAndReturnPops)
{
    folder.dir("Benchy <v2>");
    folder.file("Benchy <v2>/hull.gcode");
    folder.file("top.gcode");
    open_internal();
    ASSERT_EQ(row_labels(), (strings{"Return", "Benchy &lt;v2&gt;", "top.gcode", "Sort: A-Z"}));
    wheel(1);
    EXPECT_EQ(focused_label(), "Benchy &lt;v2&gt;");
    press();
    ASSERT_EQ(depth(), 3u);
    EXPECT_EQ(states().back(), PAGE_NORMAL);
    EXPECT_EQ(labels().front(), "Benchy &lt;v2&gt;");
    EXPECT_EQ(row_labels(), (strings{"Return", "hull.gcode", "Sort: A-Z"}));
    EXPECT_EQ(focused_label(), "Return");
    press();
    ASSERT_EQ(depth(), 2u);
    EXPECT_EQ(labels().front(), "Internal storage");
    EXPECT_EQ(row_labels(), (strings{"Return", "Benchy &lt;v2&gt;", "top.gcode", "Sort: A-Z"}));
    // The parent page took the focus back; its knob still walks it.
    wheel(1);
    EXPECT_EQ(focused_label(), "top.gcode");
    wheel(1);
    EXPECT_EQ(focused_label(), "Sort: A-Z");
    // Return on the first row leaves the browser.
    wheel(-1);
    wheel(-1);
    wheel(-1);
    EXPECT_EQ(focused_label(), "Return");
    press();
    EXPECT_EQ(depth(), 1u);
    wheel(1);   // no file page left to react
    EXPECT_TRUE(calls("startProcedure").empty());
}

// On a long page each knob step moves the focus exactly one row, the row
// comes into view, and Return chooses the focused row.
TEST_F(BrowserFixture, KnobWalksRowsOneByOneAndReturnChooses)
{
    char name[32];
    for (int i = 0; i < 30; i++) {
        snprintf(name, sizeof name, "dir%02d", i);
        folder.dir(name);
        snprintf(name, sizeof name, "file%02d.gcode", i);
        folder.file(name);
    }
    open_internal();
    ASSERT_EQ(rows().size(), 62u);   // Return, 60 entries, the sort row
    ASSERT_EQ(focused_index(), 0);
    Evas_Coord lx, ly, lw, lh;
    evas_object_geometry_get(list(), &lx, &ly, &lw, &lh);
    for (int step = 1; step <= 45; step++) {
        wheel(1);
        ASSERT_EQ(focused_index(), step) << "after step " << step;
        EXPECT_EQ(labels().back(), focused_label());
    }
    EXPECT_EQ(focused_label(), "file14.gcode");
    ui_settle();
    Evas_Object *f = elm_object_focused_object_get(w->win);
    ASSERT_NE(f, nullptr);
    size_t row = pooled_list_focus_get(list()) - pooled_list_top_get(list());
    ASSERT_EQ(f, pooled_list_row_get(list(), row));
    EXPECT_EQ(text_of(f), focused_label());
    Evas_Coord fx, fy, fw, fh;
    evas_object_geometry_get(f, &fx, &fy, &fw, &fh);
    EXPECT_GE(fy, ly) << "row " << fy << "+" << fh << " list " << ly << "+" << lh;
    EXPECT_LE(fy + fh, ly + lh) << "row " << fy << "+" << fh << " list " << ly << "+" << lh;
    for (int step = 1; step <= 3; step++) {
        wheel(-1);
        EXPECT_EQ(focused_index(), 45 - step);
    }
    EXPECT_EQ(focused_label(), "file11.gcode");

    press();
    ASSERT_TRUE(run_until([&] { return !calls("startProcedure").empty(); }));
    auto starts = calls("startProcedure");
    ASSERT_EQ(starts.size(), 1u);
    const std::string url = "file://" + folder.path + "/file11.gcode";
    EXPECT_EQ(starts[0].args, "s:\"PRINT\" a{sv}:{\"name\":v:s:\"file11\",\"url\":v:s:\"" + url + "\"}");
    EXPECT_EQ(depth(), 3u);
    EXPECT_EQ(states().back(), PAGE_PRINTING);
    EXPECT_EQ(std::string(state.print.url ? state.print.url : ""), url);
}

// The walk stops at both ends instead of wrapping or leaving the list.
TEST_F(BrowserFixture, KnobStopsAtTheEnds)
{
    folder.file("a.gcode");
    folder.file("b.gcode");
    open_internal();
    wheel(-1);
    EXPECT_EQ(focused_index(), 0);
    for (int i = 0; i < 5; i++) wheel(1);
    EXPECT_EQ(focused_index(), 3);
    EXPECT_EQ(focused_label(), "Sort: A-Z");
}

// USB and SD open the newest medium's mount point as "USB storage", page
// state PAGE_USB; with no medium they do nothing.
TEST_F(BrowserFixture, MediumPageListsNewestMedium)
{
    _but_print_usb_cb(&state, nullptr, nullptr);
    ui_settle();
    EXPECT_EQ(depth(), 1u);

    Folder older, newest;
    older.file("old.gcode");
    newest.file("new.gcode");
    newest.file("notes.txt");
    fake_disks::install({{older.path, EEZE_DISK_TYPE_USB, "/dev/sda1"},
                         {newest.path, EEZE_DISK_TYPE_FLASH, "/dev/mmcblk1p1"}});
    for (const Folder *f : {&older, &newest}) {
        auto *m = static_cast<mount_data *>(calloc(1, sizeof(mount_data)));
        m->id = strdup("media.mount");
        m->disk = disk().new_from_mount(f->path.c_str());
        m->mounts = &state.mounts;
        state.mounts = eina_list_append(state.mounts, m);
    }
    _but_print_usb_cb(&state, nullptr, nullptr);
    ui_settle();
    EXPECT_EQ(depth(), 2u);
    EXPECT_EQ(states().back(), PAGE_USB);
    EXPECT_EQ(labels().front(), "USB storage");
    EXPECT_EQ(row_labels(), (strings{"Return", "new.gcode", "Sort: A-Z"}));

    void *m;
    EINA_LIST_FREE(state.mounts, m) orvane_disk_free(static_cast<mount_data *>(m));
    fake_disks::uninstall();
    EXPECT_EQ(fake_disks::live(), 0);
}

// A medium inserted while the program runs: systemd reports its unit, the
// mount tracking lists it, its page opens (titled for its kind); its
// removal unlists it and closes its pages: back to the page below them, and
// past the storage choice when no medium is left.
TEST_F(BrowserFixture, RemovedMediumClosesItsPages)
{
    struct medium_case {
        const char *name;
        Eeze_Disk_Type type;
        const char *title;
        bool through_choice;   // opened from PRINT's storage choice
        bool subfolder;        // a folder of the medium opened too
    } cases[] = {
        {"stick", EEZE_DISK_TYPE_USB, "USB storage", false, false},
        {"stick, a folder of it open", EEZE_DISK_TYPE_USB, "USB storage", false, true},
        {"card through the storage choice", EEZE_DISK_TYPE_FLASH, "SD card", true, false},
        {"stick through the choice, a folder open", EEZE_DISK_TYPE_USB, "USB storage", true, true},
    };
    sim::fake_systemd *fs = systemd;
    ASSERT_NE(fs, nullptr);
    ASSERT_TRUE(fs->svc.owns_name);
    // Start-up asked for the mounted units once.
    EXPECT_EQ(sim::fake_calls_of(fs->svc, "ListUnitsFiltered").size(), 1u);
    for (const medium_case &c : cases) {
        SCOPED_TRACE(c.name);
        Folder stick;
        stick.file("boat.gcode");
        stick.dir("parts");
        fake_disks::install({{stick.path, c.type, "/dev/sdb1"}});
        sim::fake_systemd_unit_add(fs, "media-stick.mount", stick.path);
        ASSERT_TRUE(run_until([&] { return state.mounts != nullptr && mounts_in_flight() == 0; }));

        if (c.through_choice) {
            _cb_button_main_print(&state, nullptr, nullptr);
            ui_settle();
            ASSERT_EQ(depth(), 2u);
        }
        size_t below = depth();
        _but_print_usb_cb(&state, nullptr, nullptr);
        ui_settle();
        ASSERT_EQ(depth(), below + 1);
        EXPECT_EQ(states().back(), PAGE_USB);
        EXPECT_EQ(labels().front(), c.title);
        EXPECT_EQ(row_labels(), (strings{"Return", "parts", "boat.gcode", "Sort: A-Z"}));
        if (c.subfolder) {
            wheel(1);
            ASSERT_EQ(focused_label(), "parts");
            press();
            ASSERT_EQ(depth(), below + 2);
        }

        sim::fake_systemd_unit_remove(fs, "media-stick.mount");
        ASSERT_TRUE(run_until([&] { return state.mounts == nullptr; }));
        run_until([&] { return depth() == 1u; });
        ui_settle();
        EXPECT_EQ(depth(), 1u) << "back to the main menu";
        EXPECT_EQ(states(), std::vector<navi_page_state>{PAGE_BOTTOM});
        EXPECT_EQ(fake_disks::live(), 0);
        fake_disks::uninstall();
    }
}

// A folder that cannot be listed gives the "Return" row alone, and says
// why in its footer (whichever row has the focus) and in the log: one that
// cannot be read, and one whose path leaves no room for its entries' names
// within the path-length limit.
TEST_F(BrowserFixture, UnlistableFolderSaysSo)
{
    // Nested folders of long names, made relative to each other, down to a
    // path past the limit (the folder exists, its path cannot be opened).
    std::string deep = folder.path;
    const std::string part(200, 'd');
    std::vector<int> fds{open(folder.path.c_str(), O_RDONLY | O_DIRECTORY)};
    while (deep.size() <= 4096 && fds.back() >= 0) {
        ASSERT_EQ(mkdirat(fds.back(), part.c_str(), 0755), 0);
        fds.push_back(openat(fds.back(), part.c_str(), O_RDONLY | O_DIRECTORY));
        deep += "/" + part;
    }
    ASSERT_GE(fds.back(), 0);
    // Taken down the same way at the end: a path that long cannot be.
    struct deep_rm {
        std::vector<int> &fds;
        const std::string &part;
        ~deep_rm()
        {
            for (size_t i = fds.size() - 1; i > 0; i--) {
                close(fds[i]);
                unlinkat(fds[i - 1], part.c_str(), AT_REMOVEDIR);
            }
            close(fds[0]);
        }
    } cleanup{fds, part};
    struct unlistable {
        const char *name;
        std::string path;
        const char *notice;
        std::string log;
    } cases[] = {
        {"missing", folder.path + "/missing", "Folder cannot be read",
         "Unable to list " + folder.path + "/missing: No such file or directory"},
        {"not a folder", folder.file("plain.gcode"), "Folder cannot be read",
         "Unable to list " + folder.path + "/plain.gcode: Not a directory"},
        {"too long", deep, "Folder path too long",
         "Unable to list folder " + part + ": its path of " + std::to_string(deep.size()) + " bytes is too long"},
    };
    for (const unlistable &c : cases) {
        SCOPED_TRACE(c.name);
        internal_storage_set(c.path.c_str());
        LogCapture log;
        open_internal();
        EXPECT_EQ(row_labels(), (strings{"Return"}));
        EXPECT_EQ(labels().back(), c.notice);
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_ERR, c.log)) << log.dump();
        wheel(1);
        EXPECT_EQ(labels().back(), c.notice);
        press();
        EXPECT_EQ(depth(), 1u);
    }
}

// Where the internal storage is: the folder set in code, else the
// environment variable the service's environment file sets, else the
// build's folder. An empty variable is no setting.
TEST(InternalStorage, SetThenEnvironmentThenBuildDefault)
{
    struct row {
        const char *name;
        const char *set;   // internal_storage_set; null: none
        const char *env;   // ORVANE_INTERNAL_STORAGE; null: unset
        const char *want;
    } rows[] = {
        {"nothing set", nullptr, nullptr, ORVANE_INTERNAL_STORAGE},
        {"environment", nullptr, "/srv/prints", "/srv/prints"},
        {"empty environment", nullptr, "", ORVANE_INTERNAL_STORAGE},
        {"set in code", "/data", nullptr, "/data"},
        {"set in code wins", "/data", "/srv/prints", "/data"},
    };
    const char *saved = getenv("ORVANE_INTERNAL_STORAGE");
    std::string keep = saved ? saved : "";
    for (const row &r : rows) {
        if (r.env) setenv("ORVANE_INTERNAL_STORAGE", r.env, 1);
        else unsetenv("ORVANE_INTERNAL_STORAGE");
        internal_storage_set(r.set);
        EXPECT_STREQ(internal_storage_get(), r.want) << r.name;
        internal_storage_set(nullptr);
    }
    if (saved) setenv("ORVANE_INTERNAL_STORAGE", keep.c_str(), 1);
    else unsetenv("ORVANE_INTERNAL_STORAGE");
}

// The internal storage page lists the folder the environment names.
TEST_F(BrowserFixture, InternalStorageFromEnvironmentListed)
{
    folder.file("env.gcode");
    internal_storage_set(nullptr);
    setenv("ORVANE_INTERNAL_STORAGE", folder.path.c_str(), 1);
    open_internal();
    unsetenv("ORVANE_INTERNAL_STORAGE");
    EXPECT_EQ(row_labels(), (strings{"Return", "env.gcode", "Sort: A-Z"}));
}

TEST(FileOrder, DirectoriesFirstThenCollation)
{
    char a[] = "a.gcode", b[] = "b.gcode", z[] = "zdir", y[] = "ydir";
    _filelist_entry_data fa{nullptr, a, false, a}, fb{nullptr, b, false, b}, dz{nullptr, z, true, z},
        dy{nullptr, y, true, y}, none{nullptr, nullptr, false, nullptr};
    struct row {
        const _filelist_entry_data *a, *b;
        int sign;
    } rows[] = {
        {&fa, &fb, -1}, {&fb, &fa, 1}, {&fa, &fa, 0}, {&dz, &fa, -1}, {&fa, &dz, 1},
        {&dy, &dz, -1}, {&dz, &dy, 1}, {&none, &fa, 1}, {&fa, &none, -1}, {&none, &dz, 1},
    };
    for (const auto &r : rows) {
        int c = _cb_dirfile_sort(r.a, r.b);
        int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
        EXPECT_EQ(sign, r.sign) << (r.a->name ? r.a->name : "none") << " vs "
                                << (r.b->name ? r.b->name : "none");
    }
}

// The focused row's name, when longer than its row, moves through it a
// character at a time (entities count as one) and starts over; a short
// name never moves; leaving the row shows the whole name again.
TEST_F(BrowserFixture, LongNameMovesThroughItsFocusedRow)
{
    const std::string long_name = "a_&_very_long_print_file_name_for_the_knob.gcode";
    folder.file("short.gcode");
    folder.file(long_name);
    open_internal();
    auto shown = [&](int index) {
        size_t top = pooled_list_top_get(list());
        Evas_Object *row = static_cast<size_t>(index) >= top ? pooled_list_row_get(list(), index - top) : nullptr;
        return row ? text_of(row) : std::string();
    };
    strings l = row_labels();
    ASSERT_EQ(l.size(), 4u);   // Return, the two files, the sort row
    const std::string markup = l[1];   // sorted: the long name comes first
    ASSERT_EQ(markup, "a_&amp;_very_long_print_file_name_for_the_knob.gcode");

    // A quick pace (test_row_marquee checks the real one against the
    // clock); the wait leaves room to see the name still whole.
    constexpr marquee_periods quick{0.25, 0.02, 0.05};
    pooled_list_marquee_periods_set(list(), quick);
    wheel(1);   // onto the long name
    ASSERT_EQ(focused_index(), 1);
    run_for(quick.wait - 0.15);
    EXPECT_EQ(shown(1), markup) << "waits first";
    ASSERT_TRUE(run_until([&] { return shown(1) != markup; }, 1.0));
    EXPECT_EQ(shown(1), markup.substr(1));
    ASSERT_TRUE(run_until([&] { return shown(1) == markup.substr(2); }, 1.0));
    ASSERT_TRUE(run_until([&] { return shown(1) == "_very_long_print_file_name_for_the_knob.gcode"; }, 1.0))
        << "the entity went as one character";

    wheel(1);   // onto the short name
    EXPECT_EQ(shown(1), markup) << "the whole name again";
    run_for(quick.wait + 3 * quick.step);
    EXPECT_EQ(shown(1), markup);
    EXPECT_EQ(shown(2), "short.gcode") << "a name that fits stays";
}

namespace {

// Gives path a modification time seconds after an arbitrary epoch.
void mtime_set(const std::string &path, long seconds, long nanoseconds = 0)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 1700000000 + seconds;
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> out;
    Eina_List *names = ecore_file_ls(dir.c_str());
    void *name;
    EINA_LIST_FREE(names, name) {
        out.push_back(static_cast<char *>(name));
        free(name);
    }
    return out;
}

std::string file_text(const std::string &path)
{
    std::string out;
    if (FILE *f = fopen(path.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        fclose(f);
    }
    return out;
}

}  // namespace

// One folder of names, times and directories, listed both ways: by name
// the collation order, newest first the times (ties by name); directories
// first either way.
TEST_F(BrowserFixture, SortTableBothWays)
{
    struct entry {
        const char *name;
        bool dir;
        long seconds;
        long nanoseconds;
    };
    const entry entries[] = {
        {"b_old.gcode", false, 100, 0},     {"a_new.gcode", false, 500, 0},   {"d_tie.gcode", false, 300, 0},
        {"c_tie.gcode", false, 300, 0},     {"e_nano.gcode", false, 300, 1},  {"notes.txt", false, 900, 0},
        {"z_dir", true, 50, 0},             {"y_dir", true, 800, 0},
    };
    for (const entry &e : entries) {
        std::string path = e.dir ? folder.dir(e.name) : folder.file(e.name);
        mtime_set(path, e.seconds, e.nanoseconds);
    }
    struct order_case {
        file_order order;
        strings labels;
    };
    const order_case cases[] = {
        {FILE_ORDER_NAME,
         {"Return", "y_dir", "z_dir", "a_new.gcode", "b_old.gcode", "c_tie.gcode", "d_tie.gcode", "e_nano.gcode",
          "Sort: A-Z"}},
        {FILE_ORDER_NEWEST,
         {"Return", "y_dir", "z_dir", "a_new.gcode", "e_nano.gcode", "c_tie.gcode", "d_tie.gcode", "b_old.gcode",
          "Sort: newest first"}},
    };
    for (const order_case &c : cases) {
        SCOPED_TRACE(c.order);
        user_settings_file_order_set(c.order);
        open_internal();
        EXPECT_EQ(row_labels(), c.labels);
        // Sorted by time, each entry's time came with the one stat that
        // also told its kind; by name no entry needed one.
        EXPECT_EQ(file_browser_stat_count(), c.order == FILE_ORDER_NEWEST ? std::size(entries) : 0u);
        ui_stack_pop(state.navi);
        ui_settle();
    }
}

// The sort row switches the page in place (focus staying on it), the pages
// opened afterwards, and what the next run starts with: the settings file,
// replaced whole.
TEST_F(BrowserFixture, SortRowSwitchesAndTheChoiceIsKept)
{
    mtime_set(folder.file("old.gcode"), 10);
    mtime_set(folder.file("new.gcode"), 20);
    folder.dir("sub");
    mtime_set(folder.file("sub/a.gcode"), 30);
    mtime_set(folder.file("sub/b.gcode"), 40);
    LogCapture log;
    open_internal();
    EXPECT_TRUE(log.has(EINA_LOG_LEVEL_INFO, "No settings file " + data.path + "/orvane/settings yet: file pages sorted by name"))
        << log.dump();
    ASSERT_EQ(row_labels(), (strings{"Return", "sub", "new.gcode", "old.gcode", "Sort: A-Z"}));
    for (int i = 0; i < 4; i++) wheel(1);
    ASSERT_EQ(focused_label(), "Sort: A-Z");
    press();
    EXPECT_EQ(row_labels(), (strings{"Return", "sub", "new.gcode", "old.gcode", "Sort: newest first"}));
    EXPECT_EQ(focused_label(), "Sort: newest first");
    EXPECT_EQ(labels().back(), "Sort: newest first");
    EXPECT_EQ(file_text(data.path + "/orvane/settings"), "file_order=newest\n");
    // Nothing is left of the temporary file.
    EXPECT_EQ(names_in(data.path + "/orvane"), strings{"settings"});

    // The knob still walks the page; a sub-directory opens newest first.
    wheel(-1);
    wheel(-1);
    wheel(-1);
    EXPECT_EQ(focused_label(), "sub");
    press();
    EXPECT_EQ(row_labels(), (strings{"Return", "b.gcode", "a.gcode", "Sort: newest first"}));
    ui_stack_pop(state.navi);
    ui_settle();

    // Back to A-Z.
    for (int i = 0; i < 4; i++) wheel(1);
    ASSERT_EQ(focused_label(), "Sort: newest first");
    press();
    EXPECT_EQ(row_labels(), (strings{"Return", "sub", "new.gcode", "old.gcode", "Sort: A-Z"}));
    EXPECT_EQ(file_text(data.path + "/orvane/settings"), "file_order=name\n");

    // A new run reads what the last one kept.
    user_settings_file_order_set(FILE_ORDER_NEWEST);
    user_settings_reset();
    EXPECT_EQ(user_settings_file_order(), FILE_ORDER_NEWEST);
}

// A file that is missing, unreadable or not ours gives the order by name
// and one clear line; one that is ours gives its order.
TEST(UserSettings, FileOrderFromTheFile)
{
    Folder data;
    ASSERT_FALSE(data.path.empty());
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    std::string dir = data.path + "/orvane", path = dir + "/settings";
    ecore_file_mkpath(dir.c_str());
    struct file_case {
        const char *name;
        const char *text;   // null: no file; "<dir>", "<fifo>", "<huge>": a folder, a FIFO with
                            // no writer, a file far larger than ours in its place
        file_order order;
        int level;
        const char *line;
    };
    const file_case cases[] = {
        {"missing", nullptr, FILE_ORDER_NAME, EINA_LOG_LEVEL_INFO, "No settings file "},
        {"newest", "file_order=newest\n", FILE_ORDER_NEWEST, -1, nullptr},
        {"name", "file_order=name\n", FILE_ORDER_NAME, -1, nullptr},
        {"other_lines_kept_apart", "colour=blue\nfile_order=newest", FILE_ORDER_NEWEST, -1, nullptr},
        {"garbled_value", "file_order=sideways\n", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "holds no file order we know"},
        {"garbage", "\x01\x02\xff binary", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "holds no file order we know"},
        {"empty", "", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "holds no file order we know"},
        // Opening a FIFO that no one writes would block the main loop.
        {"fifo", "<fifo>", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "is not a regular file"},
        {"huge", "<huge>", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "is too long to be ours"},
        {"folder", "<dir>", FILE_ORDER_NAME, EINA_LOG_LEVEL_WARN, "is not a regular file"},   // last: written over below
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.name);
        ecore_file_recursive_rm(path.c_str());
        std::string kind = c.text ? c.text : "";
        if (kind == "<dir>") {
            ecore_file_mkdir(path.c_str());
        } else if (kind == "<fifo>") {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else if (kind == "<huge>") {
            FILE *f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs("file_order=newest\n", f);
            ASSERT_EQ(ftruncate(fileno(f), 64 << 20), 0);   // sparse: 64 MiB of NULs after the line
            fclose(f);
        } else if (c.text) {
            FILE *f = fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            fputs(c.text, f);
            fclose(f);
        }
        LogCapture log;
        user_settings_reset();
        // A read that blocks ends the test binary (the main loop's own
        // handler would keep it waiting) instead of hanging it.
        void (*before)(int) = signal(SIGALRM, SIG_DFL);
        alarm(10);
        EXPECT_EQ(user_settings_file_order(), c.order);
        alarm(0);
        signal(SIGALRM, before);
        EXPECT_EQ(user_settings_file_order(), c.order);   // read once
        auto ours = log.ours();
        if (c.line) {
            ASSERT_EQ(ours.size(), 1u) << log.dump();
            EXPECT_EQ(ours[0].level, c.level);
            EXPECT_NE(ours[0].text.find(c.line), std::string::npos) << ours[0].text;
            EXPECT_NE(ours[0].text.find("sorted by name"), std::string::npos) << ours[0].text;
        } else {
            EXPECT_TRUE(ours.empty()) << log.dump();
        }
    }
    // Written over a folder in its place: refused, logged, the order holds
    // for this run.
    LogCapture log;
    EXPECT_FALSE(user_settings_file_order_set(FILE_ORDER_NEWEST));
    EXPECT_TRUE(log.contains("Unable to write the settings file")) << log.dump();
    EXPECT_EQ(user_settings_file_order(), FILE_ORDER_NEWEST);
    user_settings_reset();
}
