// Floor of one D-Bus call: a client connection calls a method of a service
// on another connection of the same bus, which answers at once; the next
// call is sent when the reply arrives. Both connections are private
// connections to the system bus named by DBUS_SYSTEM_BUS_ADDRESS (the
// benchmark's own dbus-daemon).
//   dbus_roundtrip [CALLS]      prints the round-trip times in microseconds
// Run under valgrind --tool=callgrind with CALLS and with 0: the difference
// of the two instruction totals divided by CALLS is the cost of one call in
// this process (client and service).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <Ecore.h>
#include <Eldbus.h>

namespace orvane {
namespace {

constexpr const char *BUS_NAME = "org.orvane.bench.Echo";
constexpr const char *PATH = "/org/orvane/bench/Echo";
constexpr const char *IFACE = "org.orvane.bench.Echo";

struct roundtrip {
    Eldbus_Connection *client = nullptr;
    Eldbus_Connection *service = nullptr;
    Eldbus_Proxy *proxy = nullptr;
    int calls = 0;
    int sent = 0;
    int failed = 0;
    double started = 0.0;
    std::vector<double> times_us;
};

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

Eldbus_Message *_cb_ping(const Eldbus_Service_Interface *, const Eldbus_Message *msg)
{
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    eldbus_message_arguments_append(reply, "b", EINA_TRUE);
    return reply;
}

const Eldbus_Method methods[] = {
    {"ping", ELDBUS_ARGS({"s", "text"}), ELDBUS_ARGS({"b", "ok"}), _cb_ping, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};
const Eldbus_Service_Interface_Desc iface_desc = {IFACE, methods, nullptr, nullptr, nullptr, nullptr};

void send_next(roundtrip *rt);

void _on_ping_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *rt = static_cast<roundtrip *>(data);
    const char *name, *text;
    Eina_Bool ok = EINA_FALSE;
    if (eldbus_message_error_get(msg, &name, &text) || !eldbus_message_arguments_get(msg, "b", &ok) || !ok)
        rt->failed++;
    rt->times_us.push_back((now() - rt->started) * 1e6);
    send_next(rt);
}

void send_next(roundtrip *rt)
{
    if (rt->sent == rt->calls) {
        ecore_main_loop_quit();
        return;
    }
    rt->sent++;
    rt->started = now();
    eldbus_proxy_call(rt->proxy, "ping", _on_ping_ret, rt, -1, "s", "ping");
}

void _on_name_request_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *rt = static_cast<roundtrip *>(data);
    unsigned reply = 0;
    if (eldbus_message_error_get(msg, nullptr, nullptr) || !eldbus_message_arguments_get(msg, "u", &reply) ||
        reply != ELDBUS_NAME_REQUEST_REPLY_PRIMARY_OWNER) {
        fprintf(stderr, "dbus_roundtrip: could not own %s\n", BUS_NAME);
        rt->failed = -1;
        ecore_main_loop_quit();
        return;
    }
    send_next(rt);
}

double percentile(const std::vector<double> &sorted, double p)
{
    if (sorted.empty()) return 0.0;
    size_t i = static_cast<size_t>(p * (sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace
}  // namespace orvane

int main(int argc, char **argv)
{
    using namespace orvane;
    roundtrip rt;
    rt.calls = argc > 1 ? atoi(argv[1]) : 1000;
    if (rt.calls < 0) return 2;

    ecore_init();
    eldbus_init();
    rt.client = eldbus_private_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
    rt.service = eldbus_private_connection_get(ELDBUS_CONNECTION_TYPE_SYSTEM);
    if (!rt.client || !rt.service) {
        fprintf(stderr, "dbus_roundtrip: no bus at DBUS_SYSTEM_BUS_ADDRESS\n");
        return 1;
    }
    Eldbus_Service_Interface *iface = eldbus_service_interface_register(rt.service, PATH, &iface_desc);
    Eldbus_Object *obj = eldbus_object_get(rt.client, BUS_NAME, PATH);
    rt.proxy = eldbus_proxy_get(obj, IFACE);
    eldbus_name_request(rt.service, BUS_NAME, ELDBUS_NAME_REQUEST_FLAG_DO_NOT_QUEUE, _on_name_request_ret, &rt);
    ecore_main_loop_begin();

    int rc = 0;
    if (rt.failed != 0 || static_cast<int>(rt.times_us.size()) != rt.calls) {
        fprintf(stderr, "dbus_roundtrip: %d of %d calls failed\n", rt.failed, rt.calls);
        rc = 1;
    } else if (rt.calls > 0) {
        std::vector<double> s = rt.times_us;
        std::sort(s.begin(), s.end());
        printf("calls=%d\n", rt.calls);
        printf("min_us=%.1f\n", s.front());
        printf("median_us=%.1f\n", percentile(s, 0.5));
        printf("p99_us=%.1f\n", percentile(s, 0.99));
        printf("max_us=%.1f\n", s.back());
    }

    eldbus_service_interface_unregister(iface);
    eldbus_object_unref(obj);
    eldbus_connection_unref(rt.client);
    eldbus_connection_unref(rt.service);
    eldbus_shutdown();
    ecore_shutdown();
    return rc;
}
