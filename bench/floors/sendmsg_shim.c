/* Times the requests a process writes to the bus: loaded with LD_PRELOAD, it
 * stands around sendmsg() (libdbus writes every message with it) and, when
 * the bytes to write hold SENDMSG_SHIM_MATCH (default "startProcedure"),
 * keeps the CLOCK_MONOTONIC time the call was entered (the request handed to
 * the kernel: on one CPU the call may return only after the bus daemon and
 * the service have run) and counts it once it wrote something. The
 * benchmark in the same process reads both through sendmsg_shim_last_ns()
 * and sendmsg_shim_count(), found with dlsym. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

static ssize_t (*real_sendmsg)(int, const struct msghdr *, int);
static const char *match;
static size_t match_len;
static long long last_ns;
static long count;

long long sendmsg_shim_last_ns(void) { return last_ns; }
long sendmsg_shim_count(void) { return count; }

static int holds_match(const struct msghdr *msg)
{
    for (size_t i = 0; i < msg->msg_iovlen; i++)
        if (memmem(msg->msg_iov[i].iov_base, msg->msg_iov[i].iov_len, match, match_len)) return 1;
    return 0;
}

ssize_t sendmsg(int fd, const struct msghdr *msg, int flags)
{
    if (!real_sendmsg) {
        real_sendmsg = (ssize_t (*)(int, const struct msghdr *, int))dlsym(RTLD_NEXT, "sendmsg");
        match = getenv("SENDMSG_SHIM_MATCH");
        if (!match || !*match) match = "startProcedure";
        match_len = strlen(match);
    }
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int matched = msg && holds_match(msg);
    ssize_t n = real_sendmsg(fd, msg, flags);
    if (n > 0 && matched) {
        last_ns = (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
        count++;
    }
    return n;
}
