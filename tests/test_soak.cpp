// A long print compressed: the progress page refreshing against metadata
// replies, network change storms, USB sticks coming and going, error pages
// raised and ignored, dial pages opened and closed; and the roads that end
// on a page of their own: the printer stopping the print without a
// clean-up (and the user starting it again, its start answered only after
// the printer reports it running, with the bus's timeout), the printer service restarting
// mid-print without it (and the new one starting it), a firmware update to its outcome, an
// error raised over a dial and ignored, the dial answering again. The loop's timers and
// the program's own heap must end where they started; memory in use as a
// whole may grow only by what the toolkit itself keeps for the widgets
// made, measured in the same run.
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_disks.h"
#include "heap_count.h"
#include "network/network.h"
#include "printer/lifecycle.h"
#include "printer_fixture.h"
#include "screens/print/print_flow.h"
#include "screens/print/print_screens.h"
#include "robust_world.h"
#include "storage/mounts.h"
#include "ui/dial.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// The heap in use. Objects the toolkit has deleted may wait in its free
// queue for a later loop turn; that queue is emptied first so that they
// do not count.
heap_counts heap_now()
{
    eina_freeq_clear(eina_freeq_main_get());
    return heap_count();
}

// Timers of the main loop (ecore_timer_add makes them children of it).
int loop_timers()
{
    int n = 0;
    Eina_Iterator *it = efl_children_iterator_new(efl_main_loop_get());
    Eo *child;
    EINA_ITERATOR_FOREACH(it, child)
        n += efl_isa(child, EFL_LOOP_TIMER_CLASS) ? 1 : 0;
    eina_iterator_free(it);
    return n;
}

// The kinds of the widgets in the naviframe's top page, its root first.
std::vector<std::string> page_shape(Evas_Object *navi)
{
    std::vector<std::string> kinds;
    for (Evas_Object *o : find_widgets(navi_top_content(navi), nullptr))
        if (elm_object_widget_check(o)) kinds.emplace_back(elm_object_widget_type_get(o));
    return kinds;
}

// The texts of the widgets page_shape lists, in the same order.
std::vector<std::string> page_texts(Evas_Object *navi)
{
    std::vector<std::string> texts;
    for (Evas_Object *o : find_widgets(navi_top_content(navi), nullptr))
        if (elm_object_widget_check(o)) texts.push_back(text_of(o));
    return texts;
}

// The canvas objects a page is drawn with, its widgets' inner parts among
// them: a twin that made fewer (a scroller with no content, a bar without
// its pulse) would be a floor that does less work than the page.
int page_objects(Evas_Object *navi)
{
    return static_cast<int>(find_widgets(navi_top_content(navi), nullptr).size());
}

// Where each widget page_shape lists hangs (the index of its parent widget
// in that list, -1 for the page's root) and how it looks: its style, its
// direction (boxes, separators, bars), its wrapping (labels), whether it
// pulses (bars). A different style or direction loads a different theme
// group, so the twin takes the same ones.
struct widget_place {
    int parent;
    std::string style;
    bool horizontal = false, pulsing = false;
    Elm_Wrap_Type wrap = ELM_WRAP_NONE;
};
std::vector<widget_place> page_places(Evas_Object *navi)
{
    std::vector<Evas_Object *> widgets;
    for (Evas_Object *o : find_widgets(navi_top_content(navi), nullptr))
        if (elm_object_widget_check(o)) widgets.push_back(o);
    std::vector<widget_place> places;
    for (Evas_Object *o : widgets) {
        int parent = -1;
        Evas_Object *up = elm_object_parent_widget_get(o);
        for (size_t k = 0; k < places.size(); k++)
            if (widgets[k] == up) parent = static_cast<int>(k);
        widget_place place{parent, elm_object_style_get(o) ? elm_object_style_get(o) : ""};
        std::string type = elm_object_widget_type_get(o);
        if (type == "Elm_Box") place.horizontal = elm_box_horizontal_get(o);
        if (type == "Elm_Separator") place.horizontal = elm_separator_horizontal_get(o);
        if (type == "Elm_Progressbar") {
            place.horizontal = elm_progressbar_horizontal_get(o);
            place.pulsing = elm_progressbar_is_pulsing_get(o);
        }
        if (type == "Elm_Label") place.wrap = elm_label_line_wrap_get(o);
        places.push_back(place);
    }
    return places;
}

// Bare widgets of the kinds the program's pages are made of.
struct widget_kind {
    const char *type;
    Evas_Object *(*add)(Evas_Object *parent);
    bool has_text;
};
constexpr widget_kind WIDGET_KINDS[] = {
    {"Elm_Box", elm_box_add, false},           {"Elm_Button", elm_button_add, true},
    {"Elm_Label", elm_label_add, true},        {"Elm_Separator", elm_separator_add, false},
    {"Elm_Slider", elm_slider_add, true},      {"Elm_Table", elm_table_add, false},
    {"Elm_Scroller", elm_scroller_add, false}, {"Elm_Progressbar", elm_progressbar_add, false},
};
bool known_kind(const std::string &type)
{
    for (const widget_kind &k : WIDGET_KINDS)
        if (type == k.type) return true;
    return false;
}
// A bare widget of type; one that shows a text shows text (the same text
// as its twin on the program's page, so that the text's layout costs the
// same), "bare" when that is empty.
Evas_Object *bare_widget(Evas_Object *parent, const std::string &type, const std::string &text)
{
    const widget_kind *kind = &WIDGET_KINDS[1];
    for (const widget_kind &k : WIDGET_KINDS)
        if (type == k.type) kind = &k;
    Evas_Object *o = kind->add(parent);
    if (kind->has_text) elm_object_text_set(o, text.empty() ? "bare" : text.c_str());
    return o;
}

// Puts a bare widget where its twin is on the program's page: into a box
// or a table as one more row, as a scroller's content, or else into the
// nearest box or table above it.
void bare_attach(const std::vector<Evas_Object *> &made, const std::vector<widget_place> &places,
                 int parent, Evas_Object *o)
{
    for (int at = parent; at >= 0; at = places[at].parent) {
        Evas_Object *holder = made[at];
        std::string type = elm_object_widget_type_get(holder);
        if (type == "Elm_Box") {
            elm_box_pack_end(holder, o);
            return;
        }
        if (type == "Elm_Table") {
            int row = 0;
            for (size_t k = 0; k < made.size(); k++) row += places[k].parent == at ? 1 : 0;
            elm_table_pack(holder, o, 0, row, 1, 1);
            return;
        }
        if (type == "Elm_Scroller" && at == parent) {
            elm_object_content_set(holder, o);
            return;
        }
    }
    elm_box_pack_end(made[0], o);
}

// Waits with the main loop running as the program runs it
// (ecore_main_loop_begin). Iterating the loop by hand, as the other tests'
// run_until does, never lets the loop reclaim the timers it deleted (the
// bus library makes one per call for its reply timeout), so memory would
// grow by a few hundred bytes per call that the program never loses.
bool loop_until(const std::function<bool()> &pred, double timeout = 3.0)
{
    if (pred()) return true;
    struct wait {
        const std::function<bool()> *pred;
        double end;
        bool met;
    } w{&pred, ecore_time_get() + timeout, false};
    Ecore_Timer *poll = ecore_timer_add(0.0005, [](void *data) -> Eina_Bool {
        auto *w = static_cast<wait *>(data);
        w->met = (*w->pred)();
        if (!w->met && ecore_time_get() < w->end) return ECORE_CALLBACK_RENEW;
        ecore_main_loop_quit();
        return ECORE_CALLBACK_CANCEL;
    }, &w);
    if (!poll) return false;
    ecore_main_loop_begin();
    return w.met;
}
void loop_for(double seconds)
{
    loop_until([] { return false; }, seconds);
}

// What one cycle stands for: three minutes of a ten-hour print.
constexpr int CYCLES = 200;
constexpr int WARM_UP = 20;
constexpr int PRINT_SECONDS = 10 * 3600;
constexpr int TICKS_PER_CYCLE = 10;
constexpr int NETWORK_SIGNALS_PER_CYCLE = 20;
// Slack for what the libraries keep on their own (caches, pools growing
// in steps, bus buffers in flight) beyond the per-widget floor measured in
// the same run; it wanders by about 10 KiB between runs. Small leaks of the
// program's own are caught exactly by the count of its own heap; this one
// catches toolkit objects the program forgets: a widget or a bus message
// left behind per cycle is hundreds of KiB over the run.
constexpr long long SLACK_BYTES = 24 * 1024;

struct Soak : RobustWorld {
    // Until the page pushed or uncovered last has ended its transition
    // (its widgets then sit where they are drawn), with the loop run as the
    // program runs it.
    bool page_still() { return loop_until([&] { return RobustWorld::pages.still(); }); }

    int ticks = 0, network_signals = 0, media = 0, errors = 0, dials_opened = 0;
    int prints_ended = 0, firmware_updates = 0, errors_over_dials = 0, restarts = 0, late_starts = 0;
    int pages = 0, widgets = 0;
    int floor_pops_repeated = 0;
    // The kinds of widget of the last error page and dial page.
    std::vector<std::string> error_shape, dial_shape;
    // The shapes of the pages one cycle made, in order; the last cycle's.
    std::vector<std::vector<std::string>> this_cycle, cycle_shapes;
    // Their widgets' texts.
    std::vector<std::vector<std::string>> this_cycle_texts, cycle_texts;
    // Where their widgets hang.
    std::vector<std::vector<widget_place>> this_cycle_places, cycle_places;
    // How many canvas objects they were drawn with.
    std::vector<int> this_cycle_objects, cycle_objects;

    // Whether each page was opened over the page counted before it, which
    // then stayed below it (an error page over a dial).
    std::vector<bool> this_cycle_nested, cycle_nested;

    void count_page(std::vector<std::string> &shape, bool nested = false)
    {
        this_cycle_nested.push_back(nested);
        shape = page_shape(navi);
        widgets += static_cast<int>(shape.size()) + 1;   // and the page's frame
        pages++;
        this_cycle.push_back(shape);
        this_cycle_texts.push_back(page_texts(navi));
        this_cycle_places.push_back(page_places(navi));
        this_cycle_objects.push_back(page_objects(navi));
    }
    void count_page(bool nested = false)
    {
        std::vector<std::string> shape;
        count_page(shape, nested);
    }

    int starts_of(const char *key) const
    {
        int n = 0;
        for (const recorded_call &c : fp->svc.calls)
            if (c.member == "startProcedure" && c.args.rfind(std::string("s:\"") + key + "\"", 0) == 0) n++;
        return n;
    }
    bool top_says(const char *text) const { return find_by_text(navi_top_content(navi), text) != nullptr; }

    // The printer stops the print without asking for the plate to be
    // cleared: the print pages go and a page says so; its OK leads to the
    // main menu. The print is started again; the printer reports it
    // running, and only then does its start come back as the bus's
    // timeout: the print keeps its pages.
    void print_ended_road()
    {
        fake_printer_emit_finished(fp, "PRINT");
        ASSERT_TRUE(loop_until([&] { return top_says("Print aborted"); }));
        ASSERT_TRUE(page_still());
        count_page();
        feed_key(w->win, "Return");   // OK
        ASSERT_TRUE(loop_until([&] { return states().size() == 1; }));
        prints_ended++;

        Eldbus_Message *held = nullptr;
        fp->svc.overrides["startProcedure"] = [&held](const Eldbus_Message *call) -> Eldbus_Message * {
            held = eldbus_message_ref(const_cast<Eldbus_Message *>(call));
            return nullptr;
        };
        ASSERT_TRUE(print_flow_start(&state, "/tmp/orvane-soak/benchy.gcode"));
        ASSERT_TRUE(loop_until([&] { return held != nullptr && states().size() == 2; }));
        fp->svc.overrides.erase("startProcedure");
        ASSERT_TRUE(page_still());
        count_page();   // the pre-print page
        fake_printer_emit_start(fp, "PRINT", "RUN_PRE_PRINT_SETUP");
        fake_printer_emit_next_step(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(loop_until([&] { return states().size() == 3; }));
        ASSERT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
        Evas_Object *progress = navi_top_content(navi);
        ASSERT_TRUE(page_still());
        count_page(true);   // the progress page, over the pre-print page
        {
            LogCapture log;
            eldbus_connection_send(fp->svc.conn,
                                   error_reply("org.freedesktop.DBus.Error.NoReply", "Did not receive a reply.")(held),
                                   nullptr, nullptr, -1);
            eldbus_message_unref(held);
            ASSERT_TRUE(loop_until([&] { return log.contains("but the printer reports the print running"); }));
        }
        ASSERT_EQ(states().size(), 3u);
        ASSERT_EQ(navi_top_content(navi), progress);
        late_starts++;
    }

    // The printer service restarts mid-print and the new instance runs
    // nothing: the print's pages end on "Print ended" with the reason, whose
    // OK leads to the main menu. The new instance then starts the print.
    void restart_road()
    {
        fake_printer_stop(fp);
        fp = nullptr;
        ASSERT_TRUE(loop_until([&] { return !printer_answering(); }));
        fp = fake_printer_start();
        ASSERT_NE(fp, nullptr);
        fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("benchy"));
        fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(PRINT_SECONDS));
        ASSERT_TRUE(loop_until([&] { return top_says("Print ended<br>The printer restarted."); }));
        ASSERT_TRUE(page_still());
        count_page();
        feed_key(w->win, "Return");   // OK
        ASSERT_TRUE(loop_until([&] { return states().size() == 1; }));
        fp->active = {{"PRINT", "PRINTING"}};
        fake_printer_emit_start(fp, "PRINT", "PRINTING");
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        ASSERT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
        ASSERT_TRUE(page_still());
        count_page();
        restarts++;
    }

    // A firmware update over the print's page: one progress page, then its
    // outcome, whose OK leads back to the print; no polling is left.
    void firmware_road()
    {
        fake_printer_emit_start(fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_CHECKING");
        fake_printer_emit_next_step(fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_WRITING");
        ASSERT_TRUE(loop_until([&] { return states().size() == 3; }));
        ASSERT_TRUE(page_still());
        count_page();
        fake_printer_emit_next_step(fp, "FIRMWARE_UPDATE", "FIRMWARE_UPDATE_VERIFYING");
        fake_printer_emit_finished(fp, "FIRMWARE_UPDATE");
        ASSERT_TRUE(loop_until([&] { return top_says("Firmware updated"); }));
        ASSERT_TRUE(page_still());
        count_page(true);   // over the update's page, which waits below it
        feed_key(w->win, "Return");   // OK
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        ASSERT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
        ASSERT_EQ(procedures[PROC_FIRMWARE_UPDATE].poll.timer, nullptr);
        firmware_updates++;
    }

    // An error raised over a dial and ignored: the dial answers the knob
    // again, then is left.
    void error_over_dial_road()
    {
        Evas_Object *page = ui_widget_slider(navi, navi, &dials[PROC_FAN_SPEED]);
        ASSERT_NE(page, nullptr);
        ui_stack_push(navi, page, PAGE_NORMAL);
        ASSERT_TRUE(page_still());
        // The dial takes the knob once the printer has told it its value,
        // which it asks for as it opens: the error comes after that.
        loop_for(0.03);
        count_page();
        fake_printer_emit_error(fp, 1, 43, "Nozzle <too> hot");
        ASSERT_TRUE(loop_until([&] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }));
        ASSERT_TRUE(page_still());
        count_page(true);   // over the dial
        ASSERT_TRUE(ui_stack_pop(navi));   // IGNORE
        ASSERT_TRUE(loop_until([&] { return navi_top_content(navi) == page; }));
        ASSERT_TRUE(page_still());   // the uncovered dial has the focus again
        int sent = starts_of("FAN_SPEED");
        feed_wheel(w->win, 1);
        ASSERT_TRUE(loop_until([&] { return starts_of("FAN_SPEED") > sent; })) << "the uncovered dial is dead";
        ASSERT_TRUE(ui_stack_pop(navi));
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        errors_over_dials++;
    }

    void TearDown() override
    {
        RobustWorld::TearDown();
        fake_disks::uninstall();
    }

    void forget_calls()
    {
        // The fakes' records are the test's, not the program's; their
        // storage goes too, since a restarted printer's fake starts with
        // none.
        for (std::vector<recorded_call> *calls :
             {&fp->svc.calls, &fn->svc.calls, &fs->svc.calls, &fs->property_reads}) {
            calls->clear();
            calls->shrink_to_fit();
        }
    }

    void cycle(int i)
    {
        this_cycle.clear();
        this_cycle_texts.clear();
        this_cycle_places.clear();
        this_cycle_objects.clear();
        this_cycle_nested.clear();
        print_ended_road();
        if (HasFatalFailure()) return;
        restart_road();
        if (HasFatalFailure()) return;
        // The print advances; the page refreshes against the printer's
        // figures, each tick's reply before the next tick (a tick while a
        // request is still out asks nothing).
        constexpr int step = PRINT_SECONDS / CYCLES / TICKS_PER_CYCLE;
        for (int t = 0; t < TICKS_PER_CYCLE; t++) {
            int left = PRINT_SECONDS - (i * TICKS_PER_CYCLE + t + 1) * step;
            fake_printer_meta_set(fp, "PRINT", "time", fake_meta_value::integer(left));
            fake_printer_meta_set(fp, "PRINT", "progress", fake_meta_value::dbl(1.0 - double(left) / PRINT_SECONDS));
            ASSERT_TRUE(loop_until([&] {
                print_progress_refresh_now(&state);
                return progressbars[PROC_PRINT].time == left;
            }));
            ticks++;
        }

        // A storm of network changes: the list is asked for again.
        // The last change of the storm is what the list shows afterwards.
        std::string mark = "10.8.0." + std::to_string(i % 250);
        for (int s = 0; s < NETWORK_SIGNALS_PER_CYCLE; s++) {
            if (s == NETWORK_SIGNALS_PER_CYCLE - 1) fn->services[0].ipv4 = mark;
            fake_network_emit_info_changed(fn);
            network_signals++;
        }
        fake_network_emit_wifi_power(fn, i % 2 == 0);
        ASSERT_TRUE(loop_until([&] { return network_current() && mark == network_current()[0].ipv4; }));

        // A USB stick in and out again.
        fake_systemd_unit_add(fs, "media-usb0.mount", "/media/usb0");
        ASSERT_TRUE(loop_until([&] { return eina_list_count(state.mounts) == 1 && mounts_in_flight() == 0; }));
        fake_systemd_unit_remove(fs, "media-usb0.mount");
        ASSERT_TRUE(loop_until([&] { return eina_list_count(state.mounts) == 0; }));
        media++;

        // An error page raised and ignored.
        fake_printer_emit_error(fp, 1, 42, "Filament runout <sensor>");
        ASSERT_TRUE(loop_until([&] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }));
        ASSERT_TRUE(page_still());
        count_page(error_shape);
        ASSERT_TRUE(ui_stack_pop(navi));
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        errors++;

        // A dial page opened from TUNE, turned and left.
        procedure_key key = i % 2 ? PROC_FAN_SPEED : PROC_BED_HEATUP;
        Evas_Object *page = ui_widget_slider(navi, navi, &dials[key]);
        ASSERT_NE(page, nullptr);
        ui_stack_push(navi, page, PAGE_NORMAL);
        ASSERT_TRUE(page_still());
        feed_wheel(w->win, 1);
        loop_for(0.01);
        feed_wheel(w->win, -1);
        count_page(dial_shape);
        ASSERT_TRUE(ui_stack_pop(navi));
        dials_opened++;
        ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
        ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));

        firmware_road();
        if (HasFatalFailure()) return;
        error_over_dial_road();
        if (HasFatalFailure()) return;
        ASSERT_EQ(states(), (std::vector<navi_page_state>{PAGE_BOTTOM, PAGE_PRINTING}));
        forget_calls();
        cycle_shapes = this_cycle;
        cycle_texts = this_cycle_texts;
        cycle_places = this_cycle_places;
        cycle_objects = this_cycle_objects;
        cycle_nested = this_cycle_nested;
    }

    // What the toolkit itself keeps per widget made and deleted: pages of
    // bare widgets of the same kinds as the pages of a soak cycle, in the
    // same order, pushed and popped at the soak's pace, a page opened over
    // another one over its bare twin. The canvas library never frees a 16-byte
    // record it makes for each smart object's clipper (the leak checker
    // reports them at exit), so memory grows a little with every page any
    // program opens; this is the floor the whole process's growth is
    // measured against.
    struct floor_reading {
        long bytes;
        int widgets;
    };
    floor_reading toolkit_widget_floor(int pages)
    {
        auto bare_page = [&](int p, floor_reading &r) {
            const std::vector<std::string> &shape = cycle_shapes[p % cycle_shapes.size()];
            const std::vector<std::string> &texts = cycle_texts[p % cycle_texts.size()];
            const std::vector<widget_place> &places = cycle_places[p % cycle_places.size()];
            // The root of the page's kind, each widget under the twin of
            // its parent and looking like it.
            std::vector<Evas_Object *> made;
            for (size_t k = 0; k < shape.size(); k++) {
                Evas_Object *parent = k == 0 ? navi : made[places[k].parent < 0 ? 0 : places[k].parent];
                Evas_Object *bare = bare_widget(parent, shape[k], k < texts.size() ? texts[k] : "");
                made.push_back(bare);
                const widget_place &place = places[k];
                if (!place.style.empty() && place.style != "default") elm_object_style_set(bare, place.style.c_str());
                if (shape[k] == "Elm_Box") elm_box_horizontal_set(bare, place.horizontal);
                if (shape[k] == "Elm_Separator") elm_separator_horizontal_set(bare, place.horizontal);
                if (shape[k] == "Elm_Progressbar") elm_progressbar_horizontal_set(bare, place.horizontal);
                if (shape[k] == "Elm_Label") elm_label_line_wrap_set(bare, place.wrap);
                if (place.pulsing) {
                    elm_progressbar_pulse_set(bare, EINA_TRUE);
                    elm_progressbar_pulse(bare, EINA_TRUE);
                }
                evas_object_show(bare);
                if (k > 0) bare_attach(made, places, places[k].parent < 0 ? 0 : places[k].parent, bare);
            }
            ui_stack_push(navi, made[0], PAGE_NORMAL);
            if (!page_still()) return false;
            r.widgets += static_cast<int>(page_shape(navi).size()) + 1;
            size_t at = p % cycle_objects.size();
            if (p < static_cast<int>(cycle_objects.size())) {
                EXPECT_EQ(page_objects(navi), cycle_objects[at]) << "the twin of page " << at << " is drawn otherwise";
            }
            // A page the next one opens over stays until that one goes.
            size_t n = cycle_shapes.size();
            if (cycle_nested[(p + 1) % n]) return true;
            bool popped = true;
            for (size_t depth = states().size(); popped && depth > 2; depth--) {
                ui_stack_pop(navi);
                popped = loop_until([&] { return states().size() == depth - 1; }, 1.0);
                if (!popped) {
                    // A pop given while the naviframe still runs the push's
                    // transition can be lost on a loaded machine: asked again.
                    floor_pops_repeated++;
                    ui_stack_pop(navi);
                    popped = loop_until([&] { return states().size() == depth - 1; });
                }
            }
            if (!popped) {
                std::string seen;
                for (navi_page_state st : states()) seen += std::to_string(st) + " ";
                ADD_FAILURE() << "bare page " << p << " did not pop; pages: " << seen;
            }
            return popped;
        };
        // The bare widgets' own styles load on first use, as the soak's
        // did in its warm-up.
        floor_reading warm{0, 0};
        for (int p = 0; p < static_cast<int>(cycle_shapes.size()) * WARM_UP; p++)
            if (!bare_page(p, warm)) return {-1, 0};
        loop_for(0.5);
        floor_reading r{0, 0};
        long long start = heap_now().all;
        for (int p = 0; p < pages; p++)
            if (!bare_page(p, r)) return {-1, 0};
        loop_for(0.5);
        r.bytes = static_cast<long>(heap_now().all - start);
        return r;
    }
};

}  // namespace

TEST_F(Soak, TenHourPrintEndsFlat)
{
    fake_disks::install({{"/media/usb0", EEZE_DISK_TYPE_USB, "/dev/sda1"}});
    fp->active = {{"PRINT", "PRINTING"}};
    fake_printer_meta_set(fp, "PRINT", "jobname", fake_meta_value::text("benchy"));
    fake_printer_meta_set(fp, "PRINT", "time_total", fake_meta_value::integer(PRINT_SECONDS));
    start_up();
    ASSERT_TRUE(loop_until([&] { return states().size() == 2; }));
    ASSERT_EQ(ui_stack_page_state_get(top()), PAGE_PRINTING);
    // The dial pages' resends are timers of their own; let them run out.
    auto settle = [&] {
        loop_for(1.5);
        forget_calls();
    };

    // Warm-up: the first rounds fill the libraries' caches.
    for (int i = 0; i < WARM_UP; i++) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    settle();
    ASSERT_FALSE(error_shape.empty());
    ASSERT_FALSE(dial_shape.empty());
    ASSERT_EQ(cycle_shapes.size(), 11u);
    // Every page of a cycle: the print's page again, the message pages, the
    // firmware pages, the error pages and the dials.
    
    for (const std::vector<std::string> &shape : cycle_shapes)
        for (const std::string &kind : shape) EXPECT_TRUE(known_kind(kind)) << kind << " has no bare twin";
    // The floor's pages: as many a cycle as the soak's.
    floor_reading floor = toolkit_widget_floor(static_cast<int>(cycle_shapes.size()) * (CYCLES - WARM_UP));
    ASSERT_GE(floor.bytes, 0) << "bare pages did not pop";
    ASSERT_GT(floor.widgets, 0);
    settle();
    pages = widgets = 0;
    heap_counts before = heap_now();
    [[maybe_unused]] size_t arena_before = mallinfo2().uordblks;
    int timers_before = loop_timers();
    for (int i = WARM_UP; i < CYCLES; i++) {
        cycle(i);
        if (HasFatalFailure()) return;
    }
    settle();
    heap_counts after = heap_now();
    [[maybe_unused]] size_t arena_after = mallinfo2().uordblks;
    int timers_after = loop_timers();
    double per_widget = double(floor.bytes) / floor.widgets;
    auto allowed = static_cast<long long>(per_widget * widgets > 0 ? per_widget * widgets : 0);

    printf("soak: %d cycles, %d refresh ticks, %d network signals, %d media, %d error pages, %d dial pages\n",
           CYCLES, ticks, network_signals, media, errors, dials_opened);
    printf("soak: %d prints ended without clean-up, %d starts answered after the printer ran them, %d printer "
           "service restarts mid-print, %d firmware updates, %d errors over a dial\n",
           prints_ended, late_starts, restarts, firmware_updates, errors_over_dials);
    if (floor_pops_repeated) printf("soak: %d pops of the floor's pages were asked again\n", floor_pops_repeated);
    printf("soak: memory in use %lld -> %lld bytes (%+lld), loop timers %d -> %d\n", before.all, after.all,
           after.all - before.all, timers_before, timers_after);
    printf("soak: the toolkit alone keeps %ld bytes for %d bare widgets (%.1f a widget); the soak made %d "
           "widgets in %d pages, so %lld bytes are its floor\n",
           floor.bytes, floor.widgets, per_widget, widgets, pages, allowed);
    // For comparison only: the allocator's own figure also counts the
    // chunks its per-thread caches hold, so it wanders by more than the
    // growth measured here.
#if !defined(__SANITIZE_ADDRESS__)
    printf("soak: mallinfo2 in use %zu -> %zu bytes (%+lld)\n", arena_before, arena_after,
           static_cast<long long>(arena_after) - static_cast<long long>(arena_before));
#endif
    if (before.own >= 0)
        printf("soak: the program's own heap %lld -> %lld bytes (%+lld)\n", before.own, after.own,
               after.own - before.own);
    RecordProperty("memory_before", std::to_string(before.all));
    RecordProperty("memory_after", std::to_string(after.all));
    EXPECT_LE(after.all, before.all + allowed + SLACK_BYTES);
    // What the program, the fakes and the test allocate themselves (C
    // records, strings, containers) must end exactly where it started.
    if (before.own >= 0) {
        EXPECT_EQ(after.own, before.own);
        EXPECT_EQ(after.lost, 0);
    }
    EXPECT_EQ(timers_after, timers_before);
    EXPECT_EQ(progressbars[PROC_PRINT].time, 0);
    EXPECT_DOUBLE_EQ(progressbars[PROC_PRINT].value, 1.0);
    EXPECT_EQ(network_list_alive(), 1u);
}
