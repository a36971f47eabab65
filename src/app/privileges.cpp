#include "app/privileges.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "core/log.h"

namespace orvane {

bool _priviledges_drop()
{
    if (getuid() != 0) {
        CRI("No privileges to drop");
        return true;
    }

    bool ok = true;
    const char *group = getenv("ORVANE_GROUP");
    if (!group) {
        CRI("ORVANE_GROUP not set, not dropping group privileges");
    } else if (const passwd *pw = getpwnam(group)) {
        // Supplementary groups go first: root's own would survive setgid().
        gid_t gid = pw->pw_gid;
        if (initgroups(pw->pw_name, gid) != 0 || setgid(gid) != 0 || getgid() != gid) {
            CRI("Unable to change group privileges %s", strerror(errno));
            ok = false;
        }
    }

    const char *user = getenv("ORVANE_USER");
    if (!user) {
        CRI("ORVANE_USER not set, not dropping user privileges");
    } else if (const passwd *pw = getpwnam(user)) {
        uid_t uid = pw->pw_uid;
        if (setuid(uid) != 0 || getuid() != uid || (uid != 0 && setuid(0) == 0)) {
            CRI("Unable to change user privileges %s", strerror(errno));
            ok = false;
        }
    }
    return ok;
}

}  // namespace orvane
