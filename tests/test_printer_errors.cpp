// Printer errors: the report handlers and the error page.
#include <cstdio>
#include <string>
#include <vector>

#include <Elementary.h>
#include <gtest/gtest.h>

#include "fake_printer.h"
#include "harness.h"
#include "page_still.h"
#include "screens/print/print_flow.h"
#include "orvane_config.h"
#include "printer/printer_errors.h"
#include "printer_fixture.h"
#include "screens/error_page.h"
#include "ui/ui_stack.h"

using namespace orvane;
using namespace orvane::sim;
using namespace orvane::test;

namespace {

// Feeds printer error reports through the real handlers and reads the outcome back from the page
// stack and the log. A report travels one of two ways: the fake service emits the onError signal,
// or a test calls getError and the service answers with fp->error. Both end in handlers that hold
// the same state pointer, so they act on one naviframe. Delivery is asynchronous, so the tests run
// the main loop until a log line or a page count shows that the report has arrived, and only then
// check the pages.
constexpr int L_ERR = EINA_LOG_LEVEL_ERR;

class PrinterErrors : public PrinterBus {
protected:
    TestWindow *w = nullptr;
    orvane_data state{};
    mutable PageWatch watch;

    void SetUp() override
    {
        PrinterBus::SetUp();
        w = new TestWindow;
        state.navi = elm_naviframe_add(w->win);
        evas_object_size_hint_weight_set(state.navi, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
        elm_win_resize_object_add(w->win, state.navi);
        evas_object_show(state.navi);
        watch.watch(state.navi);
        Evas_Object *bottom = elm_label_add(state.navi);
        ui_stack_push(state.navi, bottom, PAGE_BOTTOM);
        eldbus_proxy_signal_handler_add(proxy, "onError", _on_error_ret, &state);
        // The screens show what the client reports, as start-up wires them.
        printer_listener screens = print_flow_listener(&state);
        printer_listener_set(&screens);
    }
    void TearDown() override
    {
        printer_listener_set(nullptr);
        watch.unwatch();
        delete w;
        PrinterBus::TearDown();
    }
    // Waits until the bus has delivered what is under way and the top page
    // has ended its transition.
    bool settle() const { return orvane::test::settle(watch); }
    size_t pages() { return eina_list_count(elm_naviframe_items_get(state.navi)); }
    Elm_Object_Item *top() { return elm_naviframe_top_item_get(state.navi); }
    // The label text of the top page, with its markup turned back into text.
    std::string top_text()
    {
        Evas_Object *content = elm_object_item_content_get(top());
        auto labels = find_widgets(content, "Elm_Label");
        if (labels.empty()) return "";
        char *plain = elm_entry_markup_to_utf8(elm_object_text_get(labels[0]));
        std::string out = plain ? plain : "";
        free(plain);
        return out;
    }
    std::string top_markup()
    {
        auto labels = find_widgets(elm_object_item_content_get(top()), "Elm_Label");
        return labels.empty() ? "" : text_of(labels[0]);
    }
};

}  // namespace

TEST_F(PrinterErrors, Level255IsLoggedAndShowsNothing)
{
    fp->error = {255, 7, "all fine"};
    LogCapture log;
    eldbus_proxy_call(proxy, "getError", _on_get_error_ret, &state, -1, "");
    ASSERT_TRUE(run_until([&] { return log.has(L_ERR, "Printer Error 7 'all fine' received (level 255)"); }));
    settle();
    EXPECT_EQ(pages(), 1u);
}

TEST_F(PrinterErrors, EmptyTextShowsTheSupportText)
{
    fp->error = {0, 12, ""};
    LogCapture log;
    eldbus_proxy_call(proxy, "getError", _on_get_error_ret, &state, -1, "");
    ASSERT_TRUE(run_until([&] { return pages() == 2; }));
    EXPECT_TRUE(log.has(L_ERR, "Printer Error 12 '' received (level 0)"));
    // The state tells an error page from any other page on the stack, whatever its text says.
    EXPECT_EQ(ui_stack_page_state_get(top()), PAGE_ERROR);
    // With no text in the report, the code is still shown and the support sentence takes the place
    // of the message.
    EXPECT_EQ(top_markup(), std::string("Printer error 12.<br>Please contact support via<br>") +
                                ORVANE_SUPPORT_ADDRESS + ".");
    EXPECT_NE(find_by_text(elm_object_item_content_get(top()), "IGNORE"), nullptr);
}

TEST_F(PrinterErrors, MarkupInTheTextShowsAsWritten)
{
    const char *text = "Nozzle <b>hot</b> & \"stuck\" <br>";
    fake_printer_emit_error(fp, 1, 301, text);
    ASSERT_TRUE(run_until([&] { return pages() == 2; }));
    // Compares the decoded text. Had the report gone into the label unescaped, decoding would drop
    // the bold tags and turn the final break into a newline, and the two strings would differ.
    EXPECT_EQ(top_text(), std::string("Printer error 301.\n") + text);
}

TEST_F(PrinterErrors, LongTextIsCutOnACharacterBoundary)
{
    // "Printer error 9.<br>" is 20 bytes; 'é' is two bytes, so byte 249
    // would fall inside one.
    std::string text;
    for (int i = 0; i < 200; i++) text += "\xc3\xa9";
    fake_printer_emit_error(fp, 2, 9, text.c_str());
    ASSERT_TRUE(run_until([&] { return pages() == 2; }));
    std::string markup = top_markup();
    // 249 bytes less the 20 of the heading leave 229, an odd number. That holds 114 whole two-byte
    // characters, 228 bytes, so the markup ends at 20 + 228 = 248.
    EXPECT_EQ(markup.size(), 248u);
    EXPECT_EQ(markup, "Printer error 9.<br>" + text.substr(0, 228));

    // An entity is never cut in half either (another code: the same one
    // would update the page shown).
    std::string amps(300, '&');
    // Each ampersand becomes a five-byte entity. The heading for code 10 takes 21 bytes, which
    // leaves 228 of 249: 45 entities fit in 225 bytes and a 46th would not.
    fake_printer_emit_error(fp, 2, 10, amps.c_str());
    ASSERT_TRUE(run_until([&] { return pages() == 3; }));
    markup = top_markup();
    EXPECT_LE(markup.size(), 249u);
    // Ending in a complete entity shows that the cut falls between entities. The bound above
    // allows for the few bytes that may stay unused.
    EXPECT_EQ(markup.substr(markup.size() - 5), "&amp;");
}

TEST_F(PrinterErrors, TwoReportsStackAndIgnoreReturnsToTheFirst)
{
    fake_printer_emit_error(fp, 1, 1, "first");
    fake_printer_emit_error(fp, 1, 2, "second");
    ASSERT_TRUE(run_until([&] { return pages() == 3; }));
    EXPECT_EQ(top_text(), "Printer error 2.\nsecond");
    settle();
    Evas_Object *ignore = find_by_text(elm_object_item_content_get(top()), "IGNORE");
    ASSERT_NE(ignore, nullptr);
    evas_object_smart_callback_call(ignore, "clicked", nullptr);
    settle();
    EXPECT_EQ(pages(), 2u);
    EXPECT_EQ(top_text(), "Printer error 1.\nfirst");
}

// A printer that keeps reporting errors: the stack keeps the newest
// ERROR_PAGES_MAX error pages, each drop is logged with the dropped code,
// each page made after a drop says how many older ones went, and the pages
// below the errors stay.
TEST_F(PrinterErrors, StackKeepsTheNewestErrorPages)
{
    Evas_Object *below = elm_label_add(state.navi);
    ui_stack_push(state.navi, below, PAGE_NORMAL);
    const unsigned reports = ERROR_PAGES_MAX + 3;
    LogCapture log;
    for (unsigned code = 1; code <= reports; code++) fake_printer_emit_error(fp, 1, static_cast<uint16_t>(code), "x");
    ASSERT_TRUE(run_until([&] {
        return log.has(L_ERR, "Printer Error " + std::to_string(reports) + " 'x' received (level 1)");
    })) << log.dump();
    settle();
    ASSERT_EQ(pages(), 2u + ERROR_PAGES_MAX);
    std::vector<std::string> shown;
    Eina_List *items = elm_naviframe_items_get(state.navi);
    Eina_List *node;
    void *data;
    EINA_LIST_FOREACH(items, node, data) {
        auto *item = static_cast<Elm_Object_Item *>(data);
        if (ui_stack_page_state_get(item) != PAGE_ERROR) continue;
        auto labels = find_widgets(elm_object_item_content_get(item), "Elm_Label");
        shown.push_back(labels.empty() ? "" : text_of(labels[0]));
    }
    EXPECT_EQ(elm_object_item_content_get(static_cast<Elm_Object_Item *>(eina_list_nth(items, 1))), below);
    eina_list_free(items);
    std::vector<std::string> wanted;
    for (unsigned code = reports - ERROR_PAGES_MAX + 1; code <= reports; code++) {
        std::string text = "Printer error " + std::to_string(code) + ".<br>x";
        unsigned dropped = code > ERROR_PAGES_MAX ? code - ERROR_PAGES_MAX : 0;
        if (dropped == 1) text += "<br>1 older error not shown.";
        if (dropped > 1) text += "<br>" + std::to_string(dropped) + " older errors not shown.";
        wanted.push_back(text);
    }
    EXPECT_EQ(shown, wanted);
    for (unsigned code = 1; code <= reports - ERROR_PAGES_MAX; code++)
        EXPECT_TRUE(log.has(EINA_LOG_LEVEL_WARN, std::to_string(ERROR_PAGES_MAX) +
                                                     " error pages open: dropping the oldest (printer error " +
                                                     std::to_string(code) + ")"))
            << log.dump();
    EXPECT_EQ(top_text(), "Printer error " + std::to_string(reports) + ".\nx\n3 older errors not shown.");
    // The same code again with a newer text keeps the count.
    fake_printer_emit_error(fp, 1, static_cast<uint16_t>(reports), "z");
    ASSERT_TRUE(run_until([&] { return top_text().find("\nz\n") != std::string::npos; })) << top_text();
    EXPECT_EQ(top_text(), "Printer error " + std::to_string(reports) + ".\nz\n3 older errors not shown.");

    // Every error page ignored: the next error starts the count again.
    while (ui_stack_page_state_get(top()) == PAGE_ERROR) {
        Elm_Object_Item *was = top();
        auto buttons = find_widgets(elm_object_item_content_get(was), "Elm_Button");
        ASSERT_EQ(buttons.size(), 1u);
        evas_object_smart_callback_call(buttons[0], "clicked", nullptr);
        ASSERT_TRUE(run_until([&] { return top() != was; }));
    }
    ASSERT_EQ(elm_object_item_content_get(top()), below);
    fake_printer_emit_error(fp, 1, 500, "y");
    ASSERT_TRUE(run_until([&] { return ui_stack_page_state_get(top()) == PAGE_ERROR; }));
    EXPECT_EQ(top_text(), "Printer error 500.\ny");
}

TEST_F(PrinterErrors, BadReportsAreOnlyLogged)
{
    struct { const char *name; reply_builder reply; const char *line; } cases[] = {
        {"error", error_reply("org.freedesktop.DBus.Error.UnknownMethod", "no getError"),
         "org.freedesktop.DBus.Error.UnknownMethod no getError"},
        {"ys", args_reply("ys", 1, "x"), "Message content does not match expected \"yqs\" signature. (ys)"},
        {"yqsb", args_reply("yqsb", 1, 2, "x", EINA_TRUE),
         "Message content does not match expected \"yqs\" signature. (yqsb)"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        fp->svc.overrides["getError"] = c.reply;
        LogCapture log;
        eldbus_proxy_call(proxy, "getError", _on_get_error_ret, &state, -1, "");
        ASSERT_TRUE(run_until([&] { return log.has(L_ERR, c.line); })) << log.dump();
        EXPECT_EQ(log.ours().size(), 1u) << log.dump();
    }
    // The same through the signal.
    LogCapture log;
    fake_emit_args(fp->svc, "onError", "ys", 1, "x");
    ASSERT_TRUE(run_until([&] {
        return log.has(L_ERR, "Message content does not match expected \"yqs\" signature. (ys)");
    }));
    settle();
    EXPECT_EQ(pages(), 1u);
}

// One page per error code: the same code again gives its page the newer
// text and brings it to the top when it was covered, another code stacks a
// page of its own. Rows run in order on one
// stack; each names the stack it leaves (codes, bottom first).
TEST_F(PrinterErrors, OnePagePerCodeTheSameCodeAgainUpdatesIt)
{
    struct report_row {
        const char *name;
        uint16_t code;
        const char *text;
        std::vector<unsigned> codes;   // the error pages after it, bottom first
        const char *top;               // the top page's text after it
    } rows[] = {
        {"first report", 5, "Door open", {5}, "Printer error 5.\nDoor open"},
        {"same code, newer text", 5, "Door still open", {5}, "Printer error 5.\nDoor still open"},
        {"another code stacks", 6, "Fan stalled", {5, 6}, "Printer error 6.\nFan stalled"},
        {"the covered code again comes up", 5, "Door open again", {6, 5}, "Printer error 5.\nDoor open again"},
        {"and the other one again", 6, "Fan stopped", {5, 6}, "Printer error 6.\nFan stopped"},
        {"top code again", 6, "Fan stalled", {5, 6}, "Printer error 6.\nFan stalled"},
    };
    auto codes_shown = [&] {
        std::vector<unsigned> out;
        Eina_List *items = elm_naviframe_items_get(state.navi);
        Eina_List *node;
        void *data;
        EINA_LIST_FOREACH(items, node, data) {
            auto *item = static_cast<Elm_Object_Item *>(data);
            if (ui_stack_page_state_get(item) != PAGE_ERROR) continue;
            auto labels = find_widgets(elm_object_item_content_get(item), "Elm_Label");
            unsigned code = 0;
            if (!labels.empty()) sscanf(text_of(labels[0]).c_str(), "Printer error %u.", &code);
            out.push_back(code);
        }
        eina_list_free(items);
        return out;
    };
    for (const report_row &r : rows) {
        SCOPED_TRACE(r.name);
        LogCapture log;
        fake_printer_emit_error(fp, 1, r.code, r.text);
        ASSERT_TRUE(run_until([&] {
            return log.contains("Printer Error " + std::to_string(r.code) + " '" + r.text + "'");
        }));
        settle();
        EXPECT_EQ(codes_shown(), r.codes);
        EXPECT_EQ(top_text(), r.top);
    }

    // The covered page holds the newer text of its code.
    Evas_Object *ignore = find_by_text(elm_object_item_content_get(top()), "IGNORE");
    ASSERT_NE(ignore, nullptr);
    evas_object_smart_callback_call(ignore, "clicked", nullptr);
    settle();
    EXPECT_EQ(codes_shown(), std::vector<unsigned>{5});
    EXPECT_EQ(top_text(), "Printer error 5.\nDoor open again");

    // A restarted service reports the same error at start-up: no second page.
    fp->error = {1, 5, "Door open again"};
    LogCapture log;
    eldbus_proxy_call(proxy, "getError", _on_get_error_ret, &state, -1, "");
    ASSERT_TRUE(run_until([&] { return log.contains("Printer Error 5 'Door open again'"); }));
    settle();
    EXPECT_EQ(codes_shown(), std::vector<unsigned>{5});

    // Once left, the code shows a page of its own again.
    ignore = find_by_text(elm_object_item_content_get(top()), "IGNORE");
    evas_object_smart_callback_call(ignore, "clicked", nullptr);
    settle();
    EXPECT_TRUE(codes_shown().empty());
    fake_printer_emit_error(fp, 1, 5, "Door open");
    ASSERT_TRUE(run_until([&] { return pages() == 2; }));
    EXPECT_EQ(codes_shown(), std::vector<unsigned>{5});
}
