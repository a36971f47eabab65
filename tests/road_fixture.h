// The fixture of the print road tests: a folder standing in for internal
// storage, the main menu in a window as start-up builds it, the knob
// catcher, and the fake printer of the print world; and the replies the
// printer may give to a start.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "print_app.h"
#include "screens/files/file_browser.h"
#include "screens/main_menu.h"
#include "screens/print/print_again.h"
#include "screens/print/print_screens.h"
#include "storage/internal_storage.h"
#include "ui/pooled_list.h"
#include "ui/ui_input.h"

namespace orvane::test {

using namespace orvane::sim;


// A folder standing in for internal storage.
struct StorageFolder {
    std::string path;
    StorageFolder()
    {
        char tmpl[] = "/tmp/orvane-road-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
        mkdir((path + "/models").c_str(), 0755);
        for (const char *name : {"b_part.gcode", "a_cube.gcode", "notes.txt", ".hidden.gcode"})
            close(open((path + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
    }
    ~StorageFolder()
    {
        for (const char *name : {"b_part.gcode", "a_cube.gcode", "notes.txt", ".hidden.gcode"})
            unlink((path + "/" + name).c_str());
        rmdir((path + "/models").c_str());
        rmdir(path.c_str());
    }
};

struct RoadFixture : ::testing::Test {
    // The progress page's refresh on these roads: shorter than the
    // program's, with room for a request and its answer between two ticks.
    static constexpr double REFRESH = 0.2;

    PrintWorld &world = print_world();
    orvane_data &state = world.state;
    fake_printer *fp = world.fp;
    StorageFolder folder;
    TestWindow *w = nullptr;
    Evas_Object *navi = nullptr;
    mutable PageWatch pages;

    void SetUp() override
    {
        ASSERT_NE(fp, nullptr);
        ASSERT_FALSE(folder.path.empty());
        internal_storage_set(folder.path.c_str());
        print_progress_refresh_set(&state, REFRESH);
        w = new TestWindow;
        // As start-up builds it: the main menu, then the knob catcher.
        navi = orvane_main_menu(w->win, &state);
        ASSERT_NE(navi, nullptr);
        pages.watch(navi);
        evas_object_size_hint_weight_set(navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        evas_object_size_hint_align_set(navi, EVAS_HINT_FILL, EVAS_HINT_FILL);
        elm_win_resize_object_add(w->win, navi);
        evas_object_show(navi);
        input_catcher_add(w->win);
        // The buffer engine has no window manager: a focus out and in gives
        // the window the focus one would.
        window_focus_in(w->win);
        settle();
        ASSERT_TRUE(elm_object_focus_get(w->win));
        // The start-up wizard lies on top of the main menu; leave it.
        if (ui_stack_page_state_get(elm_naviframe_top_item_get(navi)) == PAGE_WIZARD) {
            ui_stack_page_invalidate(navi, PAGE_WIZARD);
            ui_stack_pop(navi);
            settle();
        }
        fp->svc.calls.clear();
        fp->metadata.clear();
    }

    void TearDown() override
    {
        pages.unwatch();
        delete w;
        state.navi = nullptr;
        state.footer = nullptr;
        orvane_print_data_clear(&state.print);
        print_again_forget(&state);
        print_progress_refresh_set(&state, 0);
        internal_storage_set(nullptr);
        bus_settle();
    }

    // Waits until what is under way on the bus has been handled and the top
    // page has ended its transition.
    bool settle() const { return orvane::test::settle(pages); }

    Evas_Object *top_content() const { return navi_top_content(navi); }
    std::vector<navi_page_state> states() const { return navi_states(navi); }
    // The list of a file page.
    static Evas_Object *file_list(Evas_Object *page)
    {
        for (Evas_Object *s : find_widgets(page, "Elm_Scroller"))
            if (pooled_list_is(s)) return s;
        return nullptr;
    }
    // Row labels from the rows' records: the list shows only the rows on
    // screen.
    static std::vector<std::string> rows(Evas_Object *list)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < pooled_list_count(list); i++) {
            const _filelist_entry_data *row = file_browser_row_at(list, i);
            out.push_back(row && row->label ? row->label : "");
        }
        return out;
    }
    // The focused row: the window's focus on the row that shows it.
    static std::string focused_row(Evas_Object *list)
    {
        size_t focus = pooled_list_focus_get(list), top = pooled_list_top_get(list);
        Evas_Object *row = focus >= top ? pooled_list_row_get(list, focus - top) : nullptr;
        if (!row || elm_object_focused_object_get(elm_object_top_widget_get(list)) != row) return "";
        const _filelist_entry_data *entry = file_browser_row_at(list, focus);
        return entry && entry->label ? entry->label : "";
    }
    void click(Evas_Object *o) const
    {
        ASSERT_NE(o, nullptr);
        feed_click_on(w->win, o);
        settle();
    }
    // From the main menu: PRINT, two knob steps down to a_cube.gcode and the
    // click, until the pre-print page is up.
    void choose_a_cube()
    {
        click(find_by_text(top_content(), "PRINT"));
        settle();
        for (int i = 0; i < 2; i++) {
            feed_wheel(w->win, 1);
            settle();
        }
        feed_key(w->win, "Return");
        ASSERT_TRUE(run_until([&] { return states().size() == 3; }));
    }
    int print_metadata_requests() const
    {
        int n = 0;
        for (const recorded_call &c : fake_calls_of(fp->svc, "getProcedureMetaData"))
            if (c.args == "s:\"PRINT\"") n++;
        return n;
    }
};


// A printer-side reply to "startProcedure".
using start_reply = reply_builder;

inline start_reply start_bool(bool v)
{
    return [v](const Eldbus_Message *call) {
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        eldbus_message_arguments_append(reply, "b", v ? EINA_TRUE : EINA_FALSE);
        return reply;
    };
}

inline start_reply start_error(const char *name, std::string text)
{
    return [name, text](const Eldbus_Message *call) {
        return eldbus_message_error_new(call, name, text.c_str());
    };
}

// A reply of another body than one boolean: sig and the values appended.
inline start_reply start_body(const char *sig, const char *text)
{
    return [sig, text](const Eldbus_Message *call) {
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        if (std::string(sig) == "s") eldbus_message_arguments_append(reply, "s", text);
        else if (std::string(sig) == "bs") eldbus_message_arguments_append(reply, "bs", EINA_TRUE, text);
        return reply;
    };
}

}  // namespace orvane::test
