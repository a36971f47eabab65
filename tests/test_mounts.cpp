// Mount tracking through the simulated systemd and a table of fake disks:
// which media are listed, which are refused, and how removals find them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/orvane_data.h"
#include "core/log.h"
#include "fake_disks.h"
#include "fake_systemd.h"
#include "harness.h"
#include "storage/mounts.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

// Runs the mount tracking code against a fake systemd on the system bus and a table of fake disks,
// then checks the list, the log and the property reads. SystemdFixture starts the fake and opens a
// client connection; MountFixture adds the application state and subscribes the handlers under
// test. A unit reported by signal or list reply has its "Result" and "Where" read and its disk
// looked up before it is listed, and can be dropped at each step. Since all this is asynchronous,
// most tests wait in settle before they check. Two tests call helper functions directly, without a
// bus.
struct SystemdFixture : ::testing::Test {
    fake_systemd *fs = nullptr;
    Eldbus_Connection *conn = nullptr;

    void SetUp() override
    {
        fs = fake_systemd_start();
        ASSERT_NE(fs, nullptr);
        ASSERT_TRUE(run_until([&] { return fs->svc.owns_name; }));
        // A private connection keeps this client apart from the shared one that MountFixture hands
        // to the code under test.
        conn = eldbus_private_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(conn, nullptr);
    }
    void TearDown() override
    {
        if (conn) eldbus_connection_unref(conn);
        fake_systemd_stop(fs);
    }
};

}  // namespace

// The fake answers as systemd does: the reply lists the mounted units, and
// each unit's object gives "Result" and "Where" through Properties.Get.
TEST_F(SystemdFixture, FakeListsUnitsAndServesProperties)
{
    // The last argument false adds the unit without a "UnitNew" signal; this test reads it from
    // the list.
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb", "success", false);
    fake_systemd_unit_add(fs, "media-sd.mount", "/media/sd", "exit-code", false);

    struct reply_seen {
        std::string sig;
        std::vector<std::string> names, paths;
        bool done = false;
    } seen;
    Eldbus_Object *mgr = eldbus_object_get(conn, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
    Eldbus_Proxy *proxy = eldbus_proxy_get(mgr, "org.freedesktop.systemd1.Manager");
    Eldbus_Message *call = eldbus_proxy_method_call_new(proxy, "ListUnitsFiltered");
    Eldbus_Message_Iter *it = eldbus_message_iter_get(call), *states = nullptr;
    eldbus_message_iter_arguments_append(it, "as", &states);
    eldbus_message_iter_basic_append(states, 's', "mounted");
    eldbus_message_iter_container_close(it, states);
    eldbus_proxy_send(proxy, call,
        [](void *data, const Eldbus_Message *msg, Eldbus_Pending *) {
            auto *s = static_cast<reply_seen *>(data);
            // Set before the body is looked at, so a reply of the wrong shape still ends the wait
            // and fails on the checks instead.
            s->done = true;
            const char *sig = eldbus_message_signature_get(msg);
            s->sig = sig ? sig : "";
            Eldbus_Message_Iter *array = nullptr, *rec = nullptr;
            if (!eldbus_message_arguments_get(msg, "a(ssssssouso)", &array)) return;
            while (eldbus_message_iter_get_and_next(array, 'r', &rec)) {
                // Follows the signature: six strings, the unit's object path, a job number, the
                // job type and the job's path. Only the first string, the unit name, and the
                // object path are kept.
                const char *f[6], *path, *jt, *jp;
                unsigned int job;
                if (eldbus_message_iter_arguments_get(rec, "ssssssouso", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                                                      &path, &job, &jt, &jp)) {
                    s->names.push_back(f[0]);
                    s->paths.push_back(path);
                }
            }
        },
        &seen, -1);
    ASSERT_TRUE(run_until([&] { return seen.done; }));
    EXPECT_EQ(seen.sig, "a(ssssssouso)");
    EXPECT_EQ(seen.names, (std::vector<std::string>{"media-usb.mount", "media-sd.mount"}));
    // Characters such as "-" and "." are escaped in the path as an underscore and their hex code:
    // "-" becomes _2d and "." becomes _2e.
    EXPECT_EQ(seen.paths[0], "/org/freedesktop/systemd1/unit/media_2dusb_2emount");
    ASSERT_EQ(fake_calls_of(fs->svc, "ListUnitsFiltered").size(), 1u);
    EXPECT_EQ(fake_calls_of(fs->svc, "ListUnitsFiltered")[0].args, "as:[s:\"mounted\"]");

    struct prop_seen {
        std::string value;
        bool done = false;
    } result, where;
    Eldbus_Object *unit = eldbus_object_get(conn, "org.freedesktop.systemd1", seen.paths[1].c_str());
    Eldbus_Proxy *mount = eldbus_proxy_get(unit, "org.freedesktop.systemd1.Mount");
    auto prop_cb = [](void *data, const Eldbus_Message *msg, Eldbus_Pending *) {
        auto *p = static_cast<prop_seen *>(data);
        p->done = true;
        Eldbus_Message_Iter *v = nullptr;
        const char *s = nullptr;
        // Properties.Get answers with a variant, so the string is read from the iterator inside
        // it. The value stays empty if either step fails.
        if (eldbus_message_arguments_get(msg, "v", &v) && eldbus_message_iter_arguments_get(v, "s", &s)) p->value = s;
    };
    eldbus_proxy_property_get(mount, "Result", prop_cb, &result);
    eldbus_proxy_property_get(mount, "Where", prop_cb, &where);
    ASSERT_TRUE(run_until([&] { return result.done && where.done; }));
    EXPECT_EQ(result.value, "exit-code");
    EXPECT_EQ(where.value, "/media/sd");
    EXPECT_EQ(fake_systemd_reads_of(fs, "Result"), 1);
    EXPECT_EQ(fake_systemd_reads_of(fs, "Where"), 1);
    eldbus_object_unref(unit);
    eldbus_object_unref(mgr);
}

namespace {

// orvane's side: the application state on the shared system connection,
// with the manager's signals subscribed as start-up does it.
struct MountFixture : SystemdFixture {
    // Its address is the data pointer for both signal handlers and the list reply, so it must stay
    // put until TearDown has shut the module down.
    orvane_data state{};
    Eldbus_Object *manager = nullptr;
    Eldbus_Proxy *proxy = nullptr;
    LogCapture logs;

    void SetUp() override
    {
        SystemdFixture::SetUp();
        fake_disks::install({
            {"/media/usb", EEZE_DISK_TYPE_USB, "/dev/sda1"},
            {"/media/usb2", EEZE_DISK_TYPE_USB, "/dev/sdb1"},
            {"/run/media/stick", EEZE_DISK_TYPE_USB, "/dev/sdc1"},
            {"/media/card0", EEZE_DISK_TYPE_FLASH, "/dev/mmcblk0p1"},
            {"/media/card1", EEZE_DISK_TYPE_FLASH, "/dev/mmcblk1p1"},
            {"/media/hdd", EEZE_DISK_TYPE_INTERNAL, "/dev/sdd1"},
            {"/media/cd", EEZE_DISK_TYPE_CDROM, "/dev/sr0"},
        });
        fake_disks::live() = 0;
        state.dbus.conn = eldbus_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
        ASSERT_NE(state.dbus.conn, nullptr);
        mounts_init(state.dbus.conn, &state.mounts);
        manager = eldbus_object_get(state.dbus.conn, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
        proxy = eldbus_proxy_get(manager, "org.freedesktop.systemd1.Manager");
        eldbus_proxy_signal_handler_add(proxy, "UnitNew", _on_unit_new_ret, &state);
        eldbus_proxy_signal_handler_add(proxy, "UnitRemoved", _on_unit_removed_ret, &state);
        // Let the match rules reach the bus before anything is emitted.
        ASSERT_TRUE(bus_settle());
    }
    void TearDown() override
    {
        mounts_shutdown();
        EXPECT_EQ(state.mounts, nullptr);
        EXPECT_EQ(fake_disks::live(), 0) << "disk handles not released";
        if (manager) eldbus_object_unref(manager);
        if (state.dbus.conn) eldbus_connection_unref(state.dbus.conn);
        fake_disks::uninstall();
        SystemdFixture::TearDown();
    }

    // Asks for the mounted units, with the reply going to the handler under test. It returns at
    // once; the caller has to run the loop, usually through settle, before the list changes. A
    // timeout of -1 selects the default.
    void list_units()
    {
        Eldbus_Message *call = eldbus_proxy_method_call_new(proxy, "ListUnitsFiltered");
        Eldbus_Message_Iter *it = eldbus_message_iter_get(call), *states = nullptr;
        eldbus_message_iter_arguments_append(it, "as", &states);
        eldbus_message_iter_basic_append(states, 's', "mounted");
        eldbus_message_iter_container_close(it, states);
        eldbus_proxy_send(proxy, call, _on_list_units_ret, &state, -1);
    }

    // Lines of our domain at level that begin with text.
    int count_prefix(int level, const std::string &text) const
    {
        // Covers the lines since the last logs.clear(). rfind with position 0 can match only at
        // the start, so text found further inside a line does not count.
        int n = 0;
        for (const auto &l : logs.ours())
            if (l.level == level && l.text.rfind(text, 0) == 0) n++;
        return n;
    }

    // Waits until n lines beginning with text were logged and no record is
    // in flight.
    bool settle(int level, const std::string &text, int n = 1)
    {
        // Both halves are needed. The log line alone does not show that the property reads are
        // finished, and a count of 0 in flight is also true before the signal has arrived. A later
        // wait for the same text needs a higher n unless the log was cleared.
        return run_until([&] { return count_prefix(level, text) >= n && mounts_in_flight() == 0; });
    }

    // Copies the ids, so the result stays usable after the records are freed. The order is that of
    // the list; tests with several media sort it first.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        Eina_List *l;
        void *d;
        EINA_LIST_FOREACH(state.mounts, l, d) out.push_back(static_cast<mount_data *>(d)->id);
        return out;
    }
};

using strings = std::vector<std::string>;

}  // namespace

// One unit inserted at a time: which media make it into the list.
TEST_F(MountFixture, InsertedMediaListedOnlyWhenRemovableAndMounted)
{
    struct row {
        const char *name;
        const char *where;
        const char *result;
        bool listed;
        bool where_read;
    } rows[] = {
        {"media-usb.mount", "/media/usb", "success", true, true},
        {"run-media-stick.mount", "/run/media/stick", "success", false, true},
        {"media-fail.mount", "/media/usb2", "exit-code", false, false},
        {"media-card0.mount", "/media/card0", "success", false, true},
        {"media-card1.mount", "/media/card1", "success", true, true},
        {"media-hdd.mount", "/media/hdd", "success", false, true},
        {"media-cd.mount", "/media/cd", "success", false, true},
        {"dev-x.mount", "/dev/x", "success", false, true},
        {"proc-x.mount", "/proc/x", "success", false, true},
        {"sys-x.mount", "/sys/x", "success", false, true},
        {"media-unknown.mount", "/media/nodisk", "success", false, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        logs.clear();
        fs->property_reads.clear();
        fake_systemd_unit_add(fs, r.name, r.where, r.result);
        ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, std::string("Medium inserted (") + r.name + ")"));
        EXPECT_EQ(fake_systemd_reads_of(fs, "Result"), 1);
        EXPECT_EQ(fake_systemd_reads_of(fs, "Where"), r.where_read ? 1 : 0);
        strings l = listed();
        EXPECT_EQ(l.size() == 1 && l[0] == r.name, r.listed);
        bool had_disk = std::string(r.where).rfind("/media/", 0) == 0 && r.where_read &&
                        std::string(r.where) != "/media/nodisk";
        // The type line comes for every disk looked up, listed or not.
        EXPECT_EQ(logs.contains(std::string("Medium mounted at ") + r.where + " of type"), had_disk);
        if (r.listed) {
            ASSERT_EQ(l.size(), 1u);
            const auto *m = static_cast<mount_data *>(eina_list_last_data_get(state.mounts));
            EXPECT_EQ(m->mounts, &state.mounts);
            EXPECT_EQ(disk().mount_point_get(m->disk), std::string(r.where));
            // Listed, it holds nothing of the bus (each object alive makes
            // the freeing of every other one slower).
            EXPECT_EQ(m->proxy, nullptr);
            EXPECT_EQ(m->object, nullptr);
            fake_systemd_unit_remove(fs, r.name);
            ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, std::string("Medium remove request (") + r.name + ")"));
            EXPECT_TRUE(listed().empty());
        } else {
            fake_systemd_unit_remove(fs, r.name, false);
        }
        EXPECT_EQ(fake_disks::live(), static_cast<int>(listed().size()));
    }
}

// The start-up reply lists what was mounted before the program came up;
// the internal disk's type is logged before it is dropped.
TEST_F(MountFixture, StartupReplyAdmitsEveryMountedUnit)
{
    fake_systemd_unit_add(fs, "media-hdd.mount", "/media/hdd", "success", false);
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb", "success", false);
    fake_systemd_unit_add(fs, "run-media-stick.mount", "/run/media/stick", "success", false);
    fake_systemd_unit_add(fs, "media-card1.mount", "/media/card1", "success", false);
    list_units();
    // "Medium detected" belongs to the list reply and "Medium inserted" to the signal. All four
    // units log it, the two refused ones included.
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium detected (", 4));
    for (const char *n : {"media-hdd.mount", "media-usb.mount", "run-media-stick.mount", "media-card1.mount"})
        EXPECT_TRUE(logs.has(EINA_LOG_LEVEL_ERR, std::string("Medium detected (") + n + ")")) << n;
    EXPECT_TRUE(logs.has(EINA_LOG_LEVEL_ERR, "Medium mounted at /media/hdd of type 1"));
    strings l = listed();
    std::sort(l.begin(), l.end());
    EXPECT_EQ(l, (strings{"media-card1.mount", "media-usb.mount"}));
    EXPECT_EQ(fake_disks::live(), 2);
}

// A record that fails on the way (its object gone, a wrong variant, an
// error reply) is dropped alone; the records after it are still admitted.
TEST_F(MountFixture, FailingRecordOfStartupReplySkipsOnlyItself)
{
    fake_systemd_unit_add(fs, "media-a.mount", "/media/usb", "success", false);
    fake_systemd_unit_add(fs, "media-b.mount", "/media/card1", "success", false);
    fake_unit *gone = fake_systemd_unit_add(fs, "media-gone.mount", "/media/usb2", "success", false);
    // Only the interface goes away. The fake still names the unit in its list reply, so the record
    // is started and then its read fails.
    eldbus_service_interface_unregister(gone->iface);
    gone->iface = nullptr;
    fake_systemd_unit_add(fs, "media-c.mount", "/media/usb2", "success", false)->where_type = "i";
    fake_systemd_unit_add(fs, "media-d.mount", "/media/usb2", "success", false)->result_error =
        "org.freedesktop.DBus.Error.AccessDenied";
    fake_systemd_unit_add(fs, "media-e.mount", "/media/usb2", "success", false);
    // where_type is read when the object registers: re-register c.
    fake_unit *c = fake_systemd_unit_find(fs, "media-c.mount");
    eldbus_service_interface_unregister(c->iface);
    c->props[1].type = "i";
    c->iface = eldbus_service_interface_register(fs->svc.conn, c->path.c_str(), c->desc.get());
    // The new registration carries none of the old one's data, so the pointers have to be attached
    // again.
    eldbus_service_object_data_set(c->iface, "fake_unit", c);
    eldbus_service_object_data_set(c->iface, "fake_systemd", fs);

    list_units();
    // Failing records log this line too, so the count is six: a, b, gone, c, d and e.
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium detected (", 6));
    strings l = listed();
    std::sort(l.begin(), l.end());
    // Four units share /media/usb2 and only the last, media-e, gets through, which shows that the
    // three failures before it did not stop the walk.
    EXPECT_EQ(l, (strings{"media-a.mount", "media-b.mount", "media-e.mount"}));
    EXPECT_TRUE(logs.has(EINA_LOG_LEVEL_ERR, "Message content does not match expected \"s\" signature. (i)"));
    EXPECT_TRUE(logs.has(EINA_LOG_LEVEL_ERR, "org.freedesktop.DBus.Error.AccessDenied refused by the test"));
    // The vanished unit's read is answered with an error reply.
    EXPECT_TRUE(logs.has(EINA_LOG_LEVEL_ERR, "org.freedesktop.DBus.Error.UnknownInterface Interface not found."))
        << logs.dump();
}

// A unit reported again while it is listed (a repeated "UnitNew", the list
// of a restarted systemd) keeps its one record and is not checked again;
// one removal takes it, a second (systemd unloading the unit again) finds
// nothing and passes quietly.
TEST_F(MountFixture, UnitReportedTwiceIsListedOnce)
{
    fake_unit *u = fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb", "success", false);
    list_units();
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium detected (media-usb.mount)"));
    size_t reads = fs->property_reads.size();
    fake_systemd_emit_unit_new(fs, u->name, u->path);
    list_units();
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_DBG, "Medium media-usb.mount already known", 2));
    EXPECT_FALSE(logs.contains("Medium inserted (media-usb.mount)"));
    EXPECT_EQ(listed(), (strings{"media-usb.mount"}));
    EXPECT_EQ(fs->property_reads.size(), reads) << "no second check";

    fake_systemd_emit_unit_removed(fs, u->name, u->path);
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium remove request (media-usb.mount)"));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(fake_disks::live(), 0);
    EXPECT_FALSE(logs.contains("should not happen"));
    logs.clear();
    fake_systemd_emit_unit_removed(fs, u->name, u->path);
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_DBG, "Mount unit media-usb.mount removed: not a medium"));
    EXPECT_FALSE(logs.contains("should not happen")) << logs.dump();
    EXPECT_FALSE(logs.contains("Medium remove request")) << logs.dump();
}

// The removal of a mount unit that never became a medium (never reported,
// a system mount, a medium the checks rejected) changes nothing and logs
// no error: on a real system every mount unit comes and goes this way.
TEST_F(MountFixture, RemovalOfUnitsThatWereNoMediaIsQuiet)
{
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb");
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium inserted (media-usb.mount)"));
    ASSERT_TRUE(run_until([&] { return listed().size() == 1; }));
    struct row {
        const char *name;
        const char *where;   // null: never reported
        const char *result;
    } rows[] = {
        {"boot.mount", nullptr, nullptr},
        {"tmp.mount", "/tmp", "success"},                     // no disk behind it
        {"run-user-1000.mount", "/run/user/1000", "success"},  // a system path
        {"media-hdd.mount", "/media/hdd", "success"},          // an internal disk
        {"media-card0.mount", "/media/card0", "success"},      // the board's card
        {"media-fail.mount", "/media/usb2", "exit-code"},      // a failed mount
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.where) {
            fake_systemd_unit_add(fs, r.name, r.where, r.result);
            ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, std::string("Medium inserted (") + r.name + ")"));
        }
        logs.clear();
        if (r.where)
            fake_systemd_unit_remove(fs, r.name);
        else
            fake_systemd_emit_unit_removed(fs, r.name, fake_systemd_unit_path(r.name));
        ASSERT_TRUE(settle(EINA_LOG_LEVEL_DBG, std::string("Mount unit ") + r.name + " removed: not a medium"));
        for (const auto &l : logs.ours()) EXPECT_GT(l.level, EINA_LOG_LEVEL_WARN) << l.text;
        EXPECT_EQ(listed(), (strings{"media-usb.mount"}));
    }
    EXPECT_EQ(fake_disks::live(), 1);
}

// The removal search takes the first listed record whose unit name begins
// with the removed name, as a walk of the list from its start would, and
// only that one; a record still being checked is found the same way.
TEST_F(MountFixture, RemovalTakesTheFirstListedRecordTheNameBegins)
{
    fake_systemd_unit_add(fs, "usb.mount-b.mount", "/media/usb");
    ASSERT_TRUE(run_until([&] { return listed().size() == 1; }));
    fake_systemd_unit_add(fs, "usb.mount", "/media/usb2");
    ASSERT_TRUE(run_until([&] { return listed().size() == 2; }));
    fake_systemd_unit_add(fs, "usa.mount", "/media/card1");
    ASSERT_TRUE(run_until([&] { return listed().size() == 3; }));
    ASSERT_EQ(listed(), (strings{"usb.mount-b.mount", "usb.mount", "usa.mount"}));

    fake_systemd_emit_unit_removed(fs, "usb.mount", fake_systemd_unit_path("usb.mount"));
    ASSERT_TRUE(run_until([&] { return listed().size() == 2; }));
    EXPECT_EQ(listed(), (strings{"usb.mount", "usa.mount"}));
    fake_systemd_emit_unit_removed(fs, "usb.mount", fake_systemd_unit_path("usb.mount"));
    ASSERT_TRUE(run_until([&] { return listed().size() == 1; }));
    EXPECT_EQ(listed(), (strings{"usa.mount"}));
    EXPECT_FALSE(logs.contains("should not happen"));
    EXPECT_EQ(fake_disks::live(), 1);
}

// Signals of other unit kinds are ignored without a word or a read.
TEST_F(MountFixture, SignalsOfOtherUnitsIgnored)
{
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb");
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium inserted (media-usb.mount)"));
    logs.clear();
    fs->property_reads.clear();
    for (const char *name : {"cups.service", "media-usb", "dev-sda1.device", "media-usb.mountx"}) {
        fake_systemd_emit_unit_new(fs, name, fake_systemd_unit_path(name));
        fake_systemd_emit_unit_removed(fs, name, fake_systemd_unit_path(name));
    }
    // A marker signal after them: once it is handled, so are they.
    fake_systemd_emit_unit_removed(fs, "marker.mount", fake_systemd_unit_path("marker.mount"));
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_DBG, "Mount unit marker.mount removed: not a medium"));
    EXPECT_EQ(fs->property_reads.size(), 0u);
    EXPECT_EQ(listed(), (strings{"media-usb.mount"}));
    EXPECT_EQ(logs.ours().size(), 1u) << logs.dump();  // the marker's line
}

// Wrong bodies are logged with the system's message and change nothing.
TEST_F(MountFixture, WrongBodiesLoggedWithNoChange)
{
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb", "success", false);
    struct row {
        const char *what;
        std::function<Eldbus_Message *(const Eldbus_Message *)> reply;
        const char *expected;
    } rows[] = {
        {"array of strings",
         [](const Eldbus_Message *call) {
             Eldbus_Message *r = eldbus_message_method_return_new(call);
             Eldbus_Message_Iter *it = eldbus_message_iter_get(r), *a = nullptr;
             eldbus_message_iter_arguments_append(it, "as", &a);
             eldbus_message_iter_basic_append(a, 's', "media-usb.mount");
             eldbus_message_iter_container_close(it, a);
             return r;
         },
         "Message content does not match expected \"a(ssssssouso)\" signature. (as)"},
        {"trailing argument",
         [](const Eldbus_Message *call) {
             Eldbus_Message *r = eldbus_message_method_return_new(call);
             Eldbus_Message_Iter *it = eldbus_message_iter_get(r), *a = nullptr;
             eldbus_message_iter_arguments_append(it, "a(ssssssouso)", &a);
             eldbus_message_iter_container_close(it, a);
             eldbus_message_iter_basic_append(it, 's', "extra");
             return r;
         },
         "Message content does not match expected \"a(ssssssouso)\" signature. (a(ssssssouso)s)"},
        {"empty body",
         [](const Eldbus_Message *call) { return eldbus_message_method_return_new(call); },
         "Message content does not match expected \"a(ssssssouso)\" signature. ()"},
        {"error reply",
         [](const Eldbus_Message *call) {
             return eldbus_message_error_new(call, "org.freedesktop.DBus.Error.AccessDenied", "no");
         },
         "org.freedesktop.DBus.Error.AccessDenied no"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        logs.clear();
        fs->svc.overrides["ListUnitsFiltered"] = r.reply;
        list_units();
        ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, r.expected)) << logs.dump();
        ASSERT_TRUE(bus_settle());
        EXPECT_TRUE(listed().empty());
        EXPECT_EQ(fs->property_reads.size(), 0u);
    }
    fs->svc.overrides.clear();

    // Signals with the wrong body, while one medium is listed.
    fake_systemd_emit_unit_new(fs, "media-usb.mount", fake_systemd_unit_path("media-usb.mount"));
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium inserted (media-usb.mount)"));
    ASSERT_EQ(listed().size(), 1u);
    logs.clear();
    fs->property_reads.clear();
    const std::string path = fake_systemd_unit_path("media-usb.mount");
    for (const char *member : {"UnitNew", "UnitRemoved"}) {
        fake_emit_args(fs->svc, member, "s", "media-usb.mount");
        fake_emit_args(fs->svc, member, "ss", "media-usb.mount", path.c_str());
        fake_emit_args(fs->svc, member, "sos", "media-usb.mount", path.c_str(), "x");
        fake_emit_args(fs->svc, member, "");
    }
    ASSERT_TRUE(run_until([&] {
        return logs.count(EINA_LOG_LEVEL_ERR, "Message content does not match expected \"so\" signature.") >= 8;
    })) << logs.dump();
    ASSERT_TRUE(bus_settle());
    EXPECT_EQ(listed(), (strings{"media-usb.mount"}));
    EXPECT_EQ(fs->property_reads.size(), 0u);
}

// At exit every record goes: listed ones and ones still being checked.
TEST_F(MountFixture, ShutdownReleasesListedAndPendingRecords)
{
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb");
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium inserted (media-usb.mount)"));
    fake_systemd_unit_add(fs, "media-card1.mount", "/media/card1", "success", false);
    list_units();
    ASSERT_TRUE(run_until([&] { return mounts_in_flight() > 0; }));
    mounts_shutdown();
    EXPECT_EQ(mounts_in_flight(), 0u);
    EXPECT_EQ(state.mounts, nullptr);
    ASSERT_TRUE(bus_settle());  // any late reply finds nothing to touch
    EXPECT_EQ(state.mounts, nullptr);
    EXPECT_EQ(fake_disks::live(), 0);
}

TEST(MountHelpers, ExtensionOfName)
{
    // The text after the last dot counts, with no regard for slashes: "a.b.c" gives "c" and
    // "dir.d/file" gives "d/file". A name whose only dot is its first or last character gives
    // null.
    struct row {
        const char *path;
        const char *ext;
    } rows[] = {
        {"media-usb.mount", "mount"}, {"part.gcode", "gcode"}, {"a.b.c", "c"}, {"part.", nullptr},
        {"part", nullptr}, {".hidden", nullptr}, {"", nullptr}, {"dir.d/file", "d/file"}, {"x.G", "G"},
    };
    for (const auto &r : rows) {
        // The result is a heap copy for the caller to free. free accepts null, so the rows without
        // an extension need no special case.
        char *ext = ecore_file_ext_get(r.path);
        EXPECT_EQ(ext ? std::string(ext) : "<none>", r.ext ? r.ext : "<none>") << r.path;
        free(ext);
    }
    EXPECT_EQ(ecore_file_ext_get(nullptr), nullptr);
}

TEST(MountHelpers, FindComparesOverTheRemovedNameOnly)
{
    char id[] = "media-usb.mount";
    mount_data m{};
    m.id = id;
    // Only as many characters as the removed name has are compared: "media" checks 5 and matches,
    // while "media-usb.mount2" has 16, one more than the id, and fails on the last.
    struct row {
        const char *name;
        bool match;
    } rows[] = {
        {"media-usb.mount", true}, {"media-usb", true}, {"media", true},
        {"media-usb.mount2", false}, {"media-sd.mount", false}, {"x", false},
    };
    // Zero means a match, as in Eina's list search, with the record as first argument and the name
    // as second.
    for (const auto &r : rows) EXPECT_EQ(_mount_find_cb(&m, r.name) == 0, r.match) << r.name;
}

// A medium removed while its checks are still under way is dropped at once:
// it is never listed, its disk is released, and the late reply finds
// nothing. (The removal is signalled right behind the insertion, so it
// arrives before the answer to the first property read.)
TEST_F(MountFixture, RemovedWhileCheckedIsDropped)
{
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb");
    fake_systemd_unit_remove(fs, "media-usb.mount");
    ASSERT_TRUE(run_until([&] { return logs.contains("Medium media-usb.mount removed while being checked"); }))
        << logs.dump();
    EXPECT_EQ(mounts_in_flight(), 0u);
    EXPECT_FALSE(logs.contains("this should not happen"));
    ASSERT_TRUE(bus_settle());
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(fake_disks::live(), 0);

    // The same medium inserted again is listed as usual.
    fake_systemd_unit_add(fs, "media-usb.mount", "/media/usb");
    ASSERT_TRUE(settle(EINA_LOG_LEVEL_ERR, "Medium inserted (media-usb.mount)", 2));
    ASSERT_TRUE(run_until([&] { return !listed().empty(); }));
    EXPECT_EQ(listed(), strings{"media-usb.mount"});
}
