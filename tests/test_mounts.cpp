// Mount tracking through the simulated systemd and a table of fake disks:
// which media are listed, which are refused, and how removals find them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/log.h"
#include "fake_systemd.h"
#include "harness.h"

using namespace orvane;
using namespace orvane::test;
using namespace orvane::sim;

namespace {

struct SystemdFixture : ::testing::Test {
    fake_systemd *fs = nullptr;
    Eldbus_Connection *conn = nullptr;

    void SetUp() override
    {
        fs = fake_systemd_start();
        ASSERT_NE(fs, nullptr);
        ASSERT_TRUE(run_until([&] { return fs->svc.owns_name; }));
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
            s->done = true;
            const char *sig = eldbus_message_signature_get(msg);
            s->sig = sig ? sig : "";
            Eldbus_Message_Iter *array = nullptr, *rec = nullptr;
            if (!eldbus_message_arguments_get(msg, "a(ssssssouso)", &array)) return;
            while (eldbus_message_iter_get_and_next(array, 'r', &rec)) {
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
