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

    // A drop that was asked for and cannot be done fails the whole drop,
    // an unknown account as much as a refused call: the caller must not
    // go on as root believing otherwise.
    bool ok = true;
    const char *group = getenv("ORVANE_GROUP");
    const passwd *pw = nullptr;
    if (!group) {
        CRI("ORVANE_GROUP not set, not dropping group privileges");
    } else if (!(pw = getpwnam(group))) {
        CRI("Unable to change group privileges: no account %s (ORVANE_GROUP)", group);
        ok = false;
    } else {
        // Supplementary groups go first: root's own would survive setgid().
        gid_t gid = pw->pw_gid;
        if (initgroups(pw->pw_name, gid) != 0 || setgid(gid) != 0 || getgid() != gid) {
            CRI("Unable to change group privileges %s (ORVANE_GROUP %s)", strerror(errno), group);
            ok = false;
        }
    }

    const char *user = getenv("ORVANE_USER");
    if (!user) {
        CRI("ORVANE_USER not set, not dropping user privileges");
    } else if (!(pw = getpwnam(user))) {
        CRI("Unable to change user privileges: no account %s (ORVANE_USER)", user);
        ok = false;
    } else {
        uid_t uid = pw->pw_uid;
        if (setuid(uid) != 0 || getuid() != uid || (uid != 0 && setuid(0) == 0)) {
            CRI("Unable to change user privileges %s (ORVANE_USER %s)", strerror(errno), user);
            ok = false;
        }
    }
    if (ok && getuid() == 0) WRN("Running as root: set ORVANE_USER (and ORVANE_GROUP) to drop privileges");
    return ok;
}

}  // namespace orvane
