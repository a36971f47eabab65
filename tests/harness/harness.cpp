/*
 * Drives headless Elementary tests from inside the process: turns the main loop until a condition
 * holds, feeds input events straight to a window's canvas, and reads back widget texts, log lines
 * and standard output. Nothing here runs a thread, so callbacks and timers advance only while one
 * of these functions, or the test itself, iterates the loop. The bus wait builds on the condition
 * wait, and the widget searches share one recursive walk. Log captures register in a global list
 * that the eina print callback serves, so lines reach whichever captures exist at that moment.
 */
#include "harness.h"

#include <Ecore_Evas.h>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <Ecore.h>
#include <Eldbus.h>

namespace orvane::test {

namespace {
std::string g_bus_address;
std::vector<LogCapture *> g_captures;

void log_cb(const Eina_Log_Domain *d, Eina_Log_Level level, const char *file, const char *fnc,
            int line, const char *fmt, void *data, va_list args)
{
    // Formatting consumes a va_list, and args is needed again for the stderr print below, so the
    // copy is the one used up here. Text beyond 4095 characters is cut.
    va_list copy;
    va_copy(copy, args);
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    log_line l{d && d->name ? d->name : "", static_cast<int>(level), fnc ? fnc : "", buf};
    LogCapture::record(l);
    if (getenv("ORVANE_TEST_LOG")) eina_log_print_cb_stderr(d, level, file, fnc, line, fmt, data, args);
}
}  // namespace

// main.cpp declares this function itself, so a change of signature has to be made there too. Until
// it is called the address stays empty, which makes bus_settle() return false at once.
void set_bus_address(const std::string &address)
{
    g_bus_address = address;
}

const std::string &bus_address()
{
    return g_bus_address;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0, and it gets a last test once time is up. It runs several times per round, so it must bear
// being repeated. The 0.5 ms sleep is skipped as soon as it holds.
bool run_until(const std::function<bool()> &pred, double timeout_s)
{
    double end = ecore_time_get() + timeout_s;
    while (!pred()) {
        if (ecore_time_get() > end) return pred();
        ecore_main_loop_iterate();
        if (!pred()) usleep(500);
    }
    return true;
}

void run_for(double seconds)
{
    double end = ecore_time_get() + seconds;
    while (ecore_time_get() < end) {
        ecore_main_loop_iterate();
        usleep(500);
    }
}

namespace {
// One bus_settle() call: what is still outstanding, and whether anything
// failed on the way (a peer's error reply counts as its answer).
struct settle_state {
    Eldbus_Connection *conn = nullptr;
    double timeout_ms = 0;
    std::vector<Eldbus_Pending *> pending;
    int waiting = 0;
    bool listed = false;
    bool failed = false;
};

// Each callback drops its own handle through this, which is what lets the cancel loop in
// bus_settle() come to an end.
void settle_forget(settle_state *st, const Eldbus_Pending *p)
{
    std::erase(st->pending, p);
}

void settle_ping_cb(void *data, const Eldbus_Message *, Eldbus_Pending *p)
{
    auto *st = static_cast<settle_state *>(data);
    settle_forget(st, p);
    st->waiting--;
}

void settle_names_cb(void *data, const Eldbus_Message *msg, Eldbus_Pending *p)
{
    auto *st = static_cast<settle_state *>(data);
    settle_forget(st, p);
    // Set before the error check, so that a failed listing ends the wait at once instead of using
    // up the timeout.
    st->listed = true;
    Eldbus_Message_Iter *names = nullptr;
    if (eldbus_message_error_get(msg, nullptr, nullptr) ||
        !eldbus_message_arguments_get(msg, "as", &names)) {
        st->failed = true;
        return;
    }
    // With self ":1.0" and a list of "org.freedesktop.DBus", ":1.0", ":1.1" and a service name
    // owned by ":1.1", only ":1.1" is pinged and waiting becomes 1.
    const char *self = eldbus_connection_unique_name_get(st->conn);
    const char *name = nullptr;
    while (eldbus_message_iter_get_and_next(names, 's', &name)) {
        // Each connection once, by its unique name; the bus itself has
        // already answered with this list.
        if (name[0] != ':' || (self && strcmp(name, self) == 0)) continue;
        Eldbus_Message *ping =
            eldbus_message_method_call_new(name, "/", "org.freedesktop.DBus.Peer", "Ping");
        Eldbus_Pending *sent = eldbus_connection_send(st->conn, ping, settle_ping_cb, st, st->timeout_ms);
        if (!sent) {
            st->failed = true;
            continue;
        }
        st->pending.push_back(sent);
        st->waiting++;
    }
}
}  // namespace

bool bus_settle(double timeout_s)
{
    if (g_bus_address.empty()) return false;
    settle_state st;
    st.conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
    if (!st.conn) return false;
    st.timeout_ms = timeout_s * 1000.0;
    Eldbus_Pending *list = eldbus_names_list(st.conn, settle_names_cb, &st);
    if (list) st.pending.push_back(list);
    // The result is fixed before the cancelling below, whose callbacks also set listed and lower
    // waiting and would make an expired wait look complete.
    bool done = list && run_until([&] { return st.listed && st.waiting == 0; }, timeout_s);
    // Cancelling calls each callback once more, with an error, while st
    // still exists.
    while (!st.pending.empty()) eldbus_pending_cancel(st.pending.back());
    eldbus_connection_unref(st.conn);
    return done && !st.failed;
}

LogCapture::LogCapture()
{
    g_captures.push_back(this);
    // The print callback is global to the process and stays set after the last capture is gone;
    // lines then go nowhere unless ORVANE_TEST_LOG is set.
    eina_log_print_cb_set(log_cb, nullptr);
}

LogCapture::~LogCapture()
{
    std::erase(g_captures, this);
}

// Captures that overlap each get their own copy of the line, so clearing one leaves the others as
// they were.
void LogCapture::record(const log_line &line)
{
    for (LogCapture *c : g_captures) c->lines_.push_back(line);
}

std::vector<log_line> LogCapture::ours() const
{
    std::vector<log_line> out;
    for (const auto &l : lines_)
        if (l.domain == "orvane") out.push_back(l);
    return out;
}

bool LogCapture::has(int level, const std::string &text) const
{
    return count(level, text) > 0;
}

// Counts lines of any domain whose level and whole text both match; contains() is the one that
// takes a fragment, at any level.
int LogCapture::count(int level, const std::string &text) const
{
    int n = 0;
    for (const auto &l : lines_)
        if (l.level == level && l.text == text) n++;
    return n;
}

bool LogCapture::contains(const std::string &fragment) const
{
    for (const auto &l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::string LogCapture::dump() const
{
    std::string out;
    for (const auto &l : lines_)
        out += "[" + l.domain + ":" + std::to_string(l.level) + "] " + l.function + ": " + l.text + "\n";
    return out;
}

StdoutCapture::StdoutCapture()
{
    // Text still buffered was written before the capture and must go to the old output, not to the
    // file.
    fflush(stdout);
    char tmpl[] = "/tmp/orvane-stdout-XXXXXX";
    int fd = mkstemp(tmpl);
    path_ = tmpl;
    saved_fd_ = dup(STDOUT_FILENO);
    // The redirection is at descriptor level, so direct writes to descriptor 1 are caught as well
    // as printf. Nested captures must end in reverse order, since each puts back the output it
    // found.
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

StdoutCapture::~StdoutCapture()
{
    fflush(stdout);
    dup2(saved_fd_, STDOUT_FILENO);
    close(saved_fd_);
    unlink(path_.c_str());
}

std::string StdoutCapture::text()
{
    fflush(stdout);
    std::string out;
    // Opened anew by path, so reading has its own file position and does not move the one standard
    // output writes at.
    FILE *f = fopen(path_.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

TestWindow::TestWindow()
{
    win = elm_win_add(nullptr, "orvane", ELM_WIN_BASIC);
    elm_win_title_set(win, "orvane");
    evas_object_resize(win, 128, 64);
    elm_win_focus_highlight_enabled_set(win, EINA_FALSE);
    bg = elm_bg_add(win);
    evas_object_size_hint_weight_set(bg, EVAS_HINT_EXPAND, EVAS_HINT_EXPAND);
    elm_win_resize_object_add(win, bg);
    evas_object_show(bg);
    evas_object_show(win);
}

TestWindow::~TestWindow()
{
    evas_object_del(win);
    // Let deferred deletions and their callbacks run.
    for (int i = 0; i < 5; i++) ecore_main_loop_iterate();
}

void window_focus_in(Evas_Object *win)
{
    Ecore_Evas *ee = ecore_evas_ecore_evas_get(evas_object_evas_get(win));
    // Focus is taken away first so that setting it is a change even when the window already has
    // it.
    ecore_evas_focus_set(ee, EINA_FALSE);
    ecore_evas_focus_set(ee, EINA_TRUE);
}

void feed_wheel(Evas_Object *win, int z)
{
    Evas *e = evas_object_evas_get(win);
    // Evas gives wheel events to what lies under the pointer, so it is first put at the middle of
    // the 128 x 64 window.
    evas_event_feed_mouse_move(e, 64, 32, 0, nullptr);
    evas_event_feed_mouse_wheel(e, 0, z, 0, nullptr);
    ecore_main_loop_iterate();
}

void feed_key(Evas_Object *win, const char *keyname)
{
    Evas *e = evas_object_evas_get(win);
    const char *string = strcmp(keyname, "Return") == 0 ? "\r" : nullptr;
    evas_event_feed_key_down(e, keyname, keyname, string, nullptr, 0, nullptr);
    evas_event_feed_key_up(e, keyname, keyname, string, nullptr, 0, nullptr);
    ecore_main_loop_iterate();
}

void feed_click(Evas_Object *win, int x, int y)
{
    Evas *e = evas_object_evas_get(win);
    evas_event_feed_mouse_move(e, x, y, 0, nullptr);
    evas_event_feed_mouse_down(e, 1, EVAS_BUTTON_NONE, 0, nullptr);
    evas_event_feed_mouse_up(e, 1, EVAS_BUTTON_NONE, 0, nullptr);
    ecore_main_loop_iterate();
}

void feed_click_on(Evas_Object *win, const Evas_Object *obj)
{
    Evas_Coord x, y, w, h;
    evas_object_geometry_get(obj, &x, &y, &w, &h);
    // An object at 10,20 of size 40 x 12 is clicked at 30,26.
    feed_click(win, x + w / 2, y + h / 2);
}

std::string text_of(const Evas_Object *obj, const char *part)
{
    if (!obj) return "";
    const char *t = elm_object_part_text_get(obj, part);
    return t ? t : "";
}

namespace {
// Walks depth first, adding a parent before its members. The type is null for objects that are not
// widgets, so these are collected only when type_name is null. EINA_LIST_FREE frees the list
// nodes, not the objects.
void collect(Evas_Object *obj, const char *type_name, std::vector<Evas_Object *> &out)
{
    if (!obj) return;
    const char *type = elm_object_widget_type_get(obj);
    if (!type_name || (type && strcmp(type, type_name) == 0)) out.push_back(obj);
    // Only smart objects have members; asking a plain one logs an error.
    static const char *const plain[] = {"rectangle", "text", "textblock", "image", "line",
                                        "polygon", "textgrid", "vg", nullptr};
    const char *otype = evas_object_type_get(obj);
    for (const char *const *p = plain; otype && *p; p++)
        if (strcmp(otype, *p) == 0) return;
    Eina_List *members = evas_object_smart_members_get(obj);
    void *m;
    EINA_LIST_FREE(members, m) collect(static_cast<Evas_Object *>(m), type_name, out);
}
}  // namespace

std::vector<navi_page_state> navi_states(Evas_Object *navi)
{
    std::vector<navi_page_state> out;
    Eina_List *items = elm_naviframe_items_get(navi);
    void *it;
    EINA_LIST_FREE(items, it) out.push_back(ui_stack_page_state_get(static_cast<Elm_Object_Item *>(it)));
    return out;
}

Evas_Object *navi_top_content(Evas_Object *navi)
{
    Elm_Object_Item *top = elm_naviframe_top_item_get(navi);
    return top ? elm_object_item_content_get(top) : nullptr;
}

std::vector<Evas_Object *> find_widgets(Evas_Object *root, const char *type_name)
{
    std::vector<Evas_Object *> out;
    collect(root, type_name, out);
    return out;
}

Evas_Object *find_by_text(Evas_Object *root, const std::string &text)
{
    for (Evas_Object *o : find_widgets(root, nullptr)) {
        // The search with a null type also returns plain canvas objects, which have no widget text
        // to ask for. An empty text matches the first widget that has none.
        if (!elm_object_widget_check(o)) continue;
        if (text_of(o) == text) return o;
    }
    return nullptr;
}

}  // namespace orvane::test
