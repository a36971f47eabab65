// Dropping root privileges to the group and user the environment names.
// Each case runs in a child process of its own, since a dropped privilege
// cannot be taken back; the tests need to start as root.
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/privileges.h"
#include "harness.h"

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr int L_CRI = EINA_LOG_LEVEL_CRITICAL;
constexpr int L_WRN = EINA_LOG_LEVEL_WARN;
const std::string ROOT_WARNING = "Running as root: set ORVANE_USER (and ORVANE_GROUP) to drop privileges";

// Exit codes of a child: 0 when every check held, else the failed one.
enum child_check { CHILD_OK = 0, CHILD_RESULT, CHILD_LOG, CHILD_UID, CHILD_GID, CHILD_GROUPS, CHILD_SETUP };

bool in_groups(gid_t gid)
{
    int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? n : 0);
    if (n > 0 && getgroups(n, groups.data()) != n) return true;
    for (gid_t g : groups)
        if (g == gid) return true;
    return false;
}

// Takes CAP_SETGID out of the effective set, so that a root process can
// no longer change its groups.
bool lose_setgid()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    data[CAP_SETGID / 32].effective &= ~(1u << (CAP_SETGID % 32));
    return syscall(SYS_capset, &header, data) == 0;
}

struct drop_case {
    const char *name;
    const char *group;   // ORVANE_GROUP, or null for unset
    const char *user;    // ORVANE_USER, or null for unset
    bool without_setgid;
    bool result;
    std::vector<std::string> lines;   // CRIT lines expected
    bool to_nobody_group;
    bool to_nobody_user;
    bool root_warning;   // the warning that the process stays root, once
};

void PrintTo(const drop_case &c, std::ostream *os)
{
    *os << c.name;
}

class Privileges : public ::testing::TestWithParam<drop_case> {
protected:
    void SetUp() override
    {
        if (getuid() != 0) GTEST_SKIP() << "needs to start as root";
        ASSERT_NE(getpwnam("nobody"), nullptr);
    }
};

// Runs the drop in this (child) process and exits with the first check
// that failed.
[[noreturn]] void run_case(const drop_case &c)
{
    const passwd *nobody = getpwnam("nobody");
    uid_t nobody_uid = nobody->pw_uid;
    gid_t nobody_gid = nobody->pw_gid;
    c.group ? setenv("ORVANE_GROUP", c.group, 1) : unsetenv("ORVANE_GROUP");
    c.user ? setenv("ORVANE_USER", c.user, 1) : unsetenv("ORVANE_USER");
    // Root's group as a supplementary group too, as a login shell has it.
    gid_t root_group = 0;
    if (setgroups(1, &root_group) != 0) _exit(CHILD_SETUP);
    if (c.without_setgid && !lose_setgid()) _exit(CHILD_SETUP);
    LogCapture log;
    bool result = _priviledges_drop();
    if (result != c.result) _exit(CHILD_RESULT);
    for (const std::string &line : c.lines)
        if (!log.has(L_CRI, line)) _exit(CHILD_LOG);
    if (log.count(L_WRN, ROOT_WARNING) != (c.root_warning ? 1 : 0)) _exit(CHILD_LOG);
    if (getuid() != (c.to_nobody_user ? nobody_uid : 0) || geteuid() != getuid()) _exit(CHILD_UID);
    if (getgid() != (c.to_nobody_group ? nobody_gid : 0) || getegid() != getgid()) _exit(CHILD_GID);
    // Root's own group must not survive as a supplementary group.
    if (c.to_nobody_group && in_groups(0)) _exit(CHILD_GROUPS);
    _exit(CHILD_OK);
}

TEST_P(Privileges, Drop)
{
    const drop_case &c = GetParam();
    EXPECT_EXIT(run_case(c), ::testing::ExitedWithCode(CHILD_OK), "") << c.name;
}

const drop_case cases[] = {
    {"both named", "nobody", "nobody", false, true, {}, true, true, false},
    {"neither named", nullptr, nullptr, false, true,
     {"ORVANE_GROUP not set, not dropping group privileges", "ORVANE_USER not set, not dropping user privileges"},
     false, false, true},
    {"group only", "nobody", nullptr, false, true, {"ORVANE_USER not set, not dropping user privileges"}, true,
     false, true},
    // An account that does not exist is a drop that cannot be done: a
    // failure naming it, and whatever else was asked for still dropped.
    {"unknown user", "nobody", "no-such-account-x", false, false,
     {"Unable to change user privileges: no account no-such-account-x (ORVANE_USER)"}, true, false, false},
    {"unknown group", "no-such-account-x", "nobody", false, false,
     {"Unable to change group privileges: no account no-such-account-x (ORVANE_GROUP)"}, false, true, false},
    {"unknown user alone", nullptr, "no-such-account-x", false, false,
     {"ORVANE_GROUP not set, not dropping group privileges",
      "Unable to change user privileges: no account no-such-account-x (ORVANE_USER)"},
     false, false, false},
    // The group cannot be changed: reported as a failure, and the user is
    // still changed so that the process keeps no more than it must.
    {"group change refused", "nobody", "nobody", true, false,
     {"Unable to change group privileges Operation not permitted (ORVANE_GROUP nobody)"}, false, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Privileges, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<drop_case> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; p++)
                                 name += (isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

// A process that is not root has nothing to give away.
TEST(PrivilegesNotRoot, SaysSo)
{
    if (getuid() != 0) GTEST_SKIP() << "needs to start as root";
    EXPECT_EXIT(
        {
            if (setgid(getpwnam("nobody")->pw_gid) != 0 || setuid(getpwnam("nobody")->pw_uid) != 0)
                _exit(CHILD_SETUP);
            LogCapture log;
            if (!_priviledges_drop()) _exit(CHILD_RESULT);
            _exit(log.has(L_CRI, "No privileges to drop") ? CHILD_OK : CHILD_LOG);
        },
        ::testing::ExitedWithCode(CHILD_OK), "");
}

}  // namespace
