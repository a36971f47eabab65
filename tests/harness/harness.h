// Test harness: headless Elementary, a private bus, loop helpers, and
// capture of log lines and standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <Elementary.h>

#include "ui/ui_stack.h"

namespace orvane::test {

// Address of the private dbus-daemon this test binary started (also in
// DBUS_SYSTEM_BUS_ADDRESS).
const std::string &bus_address();

// Iterates the main loop until pred() holds or timeout_s passes.
bool run_until(const std::function<bool()> &pred, double timeout_s = 10.0);
// Iterates the main loop for the given time.
void run_for(double seconds);

// Iterates the main loop until the private bus has delivered everything
// sent on it so far: the shared system connection (the program's) pings
// every other connection on the bus (the fake services, in this process)
// and waits for all answers. Messages between two connections keep their
// order, so once a peer's answer is in, every call sent to it before has
// reached it, and every reply and signal it sent before has arrived.
// What a handler sends in answer to those messages needs one more call.
// False when there is no bus or not every answer came within timeout_s.
bool bus_settle(double timeout_s = 5.0);

struct log_line {
    std::string domain;
    int level;
    std::string function;
    std::string text;
};

// Records every eina log line while it exists.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<log_line> &lines() const { return lines_; }
    // Lines of the "orvane" domain only.
    std::vector<log_line> ours() const;
    bool has(int level, const std::string &text) const;
    int count(int level, const std::string &text) const;
    bool contains(const std::string &fragment) const;
    void clear() { lines_.clear(); }
    std::string dump() const;

    static void record(const log_line &line);

private:
    std::vector<log_line> lines_;
};

// Captures what is written to standard output while it exists.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    // Everything written so far (flushes stdout first).
    std::string text();

private:
    int saved_fd_ = -1;
    std::string path_;
};

// A 128 x 64 window with a background, as start-up makes it.
struct TestWindow {
    Evas_Object *win = nullptr;
    Evas_Object *bg = nullptr;
    TestWindow();
    ~TestWindow();
    Evas *evas() const { return evas_object_evas_get(win); }
};

// The buffer engine has no window manager: a focus out and in gives the
// window the focus one would.
void window_focus_in(Evas_Object *win);

// Feeds input to the canvas as a user would give it.
void feed_wheel(Evas_Object *win, int z);     // z > 0: knob clockwise (down)
void feed_key(Evas_Object *win, const char *keyname);  // e.g. "Return"
void feed_click(Evas_Object *win, int x, int y);
// A click at the middle of obj, as a press of the knob on it.
void feed_click_on(Evas_Object *win, const Evas_Object *obj);

// Text of a widget or of its part, "" when none.
std::string text_of(const Evas_Object *obj, const char *part = nullptr);

// The page states of a naviframe, bottom first, and its top page's content.
std::vector<navi_page_state> navi_states(Evas_Object *navi);
Evas_Object *navi_top_content(Evas_Object *navi);

// Every object below root (root included) whose widget type is type_name
// (e.g. "Elm_Button") or any object when type_name is null.
std::vector<Evas_Object *> find_widgets(Evas_Object *root, const char *type_name);
// The first widget below root whose text equals text.
Evas_Object *find_by_text(Evas_Object *root, const std::string &text);

}  // namespace orvane::test
