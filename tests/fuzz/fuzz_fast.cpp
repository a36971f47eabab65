// libFuzzer harness over the program's D-Bus reply and signal handlers,
// without a bus daemon or service processes between.
//
// The program starts as on the printer (window, main menu, orvane_setup())
// but its system-bus connection leads to a bus inside this process
// (peer_bus.h), which plays the daemon and every service. An input is a
// list of actions: a signal from a service, a request the program makes, a
// service that restarts, leaves or comes back, or the user at the knob.
// Each action carries its own bytes; whatever the program calls while the
// action settles is answered from them, in the order the calls arrive (the
// member's good signature with values from the input, extra trailing
// arguments, a short body, a random signature or an error reply), and with
// the error of a call that got no answer once they are used up. The messages travel through the
// program's real socket and are dispatched by Eldbus to the handlers the
// program subscribed, so handlers see what they see on the printer. The
// program's state is never reset between inputs.
//
// Environment: ORVANE_FUZZ_TRACE=1 writes each action, each answered call
// and the program's log lines to standard error; ORVANE_FUZZ_EXPECT_GOOD=1
// aborts when the program logs a refused body (the seeds hold only good
// bodies).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <Ecore.h>

#include "app/orvane_data.h"
#include "app/service_watch.h"
#include "app/setup.h"
#include "fuzz_body.h"
#include "fuzz_program.h"
#include "network/network.h"
#include "peer_bus.h"
#include "printer/print_data.h"
#include "printer/metadata.h"
#include "core/dbus_util.h"
#include "printer/requests.h"
#include "storage/mounts.h"

using namespace orvane;
using namespace orvane::fuzz;

namespace {

constexpr int ACTIONS_MAX = 8;
constexpr int SETTLE_ROUNDS = 16;
const char *const MODE_NAMES[] = {"good", "extra", "short", "random", "error"};

// The names the bus knows, in the order of orvane_services.
peer_name g_names[SERVICE_LAST];

// The good reply signature of each member the program calls.
struct reply_sig {
    const char *member;
    const char *sig;
};
constexpr reply_sig REPLY_SIGS[] = {
    {"getAvailableProcedures", "a(sb)"},
    {"getActiveProcedures", "a(ss)"},
    {"getError", "yqs"},
    {"getProcedureMetaData", "a{sv}"},
    {"startProcedure", "b"},
    {"messageProcedure", "b"},
    {"getNetworkServicesInfo", "a(ossssybbbssas)"},
    {"isEthernetPowered", "b"},
    {"isWifiPowered", "b"},
    {"isHotspotEnabled", "b"},
    {"connectWifiNetwork", "b"},
    {"ListUnitsFiltered", "a(ssssssouso)"},
};

struct signal_def {
    service_idx service;
    const char *member;
    const char *sig;
};
constexpr signal_def SIGNALS[] = {
    {SERVICE_PRINTER, "onProcedureStart", "ss"},
    {SERVICE_PRINTER, "onProcedureNextStep", "ss"},
    {SERVICE_PRINTER, "onProcedureFinished", "s"},
    {SERVICE_PRINTER, "onError", "yqs"},
    {SERVICE_NETWORK, "networkServiceInfoChanged", ""},
    {SERVICE_NETWORK, "EthernetPowerChanged", "b"},
    {SERVICE_NETWORK, "WifiPowerChanged", "b"},
    {SERVICE_NETWORK, "HotspotEnabledChanged", "b"},
    {SERVICE_SYSTEMD, "UnitNew", "so"},
    {SERVICE_SYSTEMD, "UnitRemoved", "so"},
};

struct world {
    orvane_data state{};
    Evas_Object *win = nullptr;
    Eldbus_Proxy *manager = nullptr;
    Eldbus_Object *bus_object = nullptr;   // the bus itself, on the program's connection
    fuzz_input *answers = nullptr;   // the bytes the current action's calls are answered from
};

world *W = nullptr;

const char *good_reply_sig(const char *member)
{
    for (const reply_sig &r : REPLY_SIGS)
        if (strcmp(r.member, member) == 0) return r.sig;
    return "";
}

// Answers one call of the program from the current action's bytes.
void answer_call(DBusMessage *call, peer_name *service)
{
    if (dbus_message_get_no_reply(call)) return;
    const char *member = dbus_message_get_member(call);
    member = member ? member : "";
    DBusMessage *reply;
    if (!W->answers || W->answers->empty()) {
        // Past the action's bytes the service does not answer in time: the
        // error the bus library gives then, cheap and quiet, where a good
        // empty body would show pages (a "getError" of level 0).
        trace("  call %s -> no answer", member);
        reply = dbus_message_new_error(call, DBUS_ERROR_NO_REPLY, "no answer");
        dbus_message_set_sender(reply, service->owner.c_str());
        peer_bus_send(reply);
        dbus_message_unref(reply);
        return;
    }
    fuzz_input &in = *W->answers;
    body_mode mode = body_mode_of(in.byte());
    fuzz_input bytes = in.sized_slice();
    trace("  call %s -> %s", member, MODE_NAMES[static_cast<int>(mode)]);
    if (mode == body_mode::ERROR) {
        const char *name = error_name(bytes);
        body_budget budget;
        std::string text = read_text(bytes, budget);
        reply = dbus_message_new_error(call, name, text.c_str());
    } else {
        reply = dbus_message_new_method_return(call);
        if (mode == body_mode::GOOD && dbus_message_is_method_call(call, DBUS_INTERFACE_PROPERTIES, "Get")) {
            // A property reply: a variant, here of the one type the
            // program asks for ("Result" and "Where" are strings).
            DBusMessageIter iter, var;
            dbus_message_iter_init_append(reply, &iter);
            body_budget budget;
            std::string text = read_text(bytes, budget);
            const char *value = text.c_str();
            dbus_message_iter_open_container(&iter, 'v', "s", &var);
            dbus_message_iter_append_basic(&var, 's', &value);
            dbus_message_iter_close_container(&iter, &var);
        } else {
            body_fill(bytes, mode, reply, good_reply_sig(member));
        }
    }
    dbus_message_set_sender(reply, service->owner.c_str());
    peer_bus_send(reply);
    dbus_message_unref(reply);
}

void nudge_cb(void *, const Eldbus_Message *, Eldbus_Pending *) {}

// Iterates the program's loop and the bus until the ping is answered; a
// program that stops answering is a finding, reported as a crash.
//
// Eldbus watches its socket for writing only when libdbus asks for it at
// once, so what libdbus could not write in one go (a burst of hundreds of
// calls fills the socket while nothing reads it in this single thread)
// waits for the connection's next send. When nothing arrives for a while,
// a ping of the harness's own on the program's connection is that send.
void run_until_pong(uint32_t serial)
{
    double end = ecore_time_get() + 20.0;
    size_t seen = peer_bus_received();
    int idle = 0;
    for (;;) {
        peer_bus_pump();
        if (peer_bus_pong_seen(serial)) return;
        if (ecore_time_get() > end) {
            fprintf(stderr, "orvane_fuzz_fast: the program stopped answering\n");
            abort();
        }
        if (peer_bus_received() != seen) {
            seen = peer_bus_received();
            idle = 0;
        } else if (++idle == 8) {
            eldbus_object_peer_ping(W->bus_object, nudge_cb, nullptr);
            idle = 0;
        }
        ecore_main_loop_iterate();
    }
}

// Runs until everything the last action caused has been handled: the
// program answers a ping after every message sent to it before, and sends
// the calls those messages cause (answered at once) before that answer. A
// round that brings no new call ends it; the answers of one that did are
// handled in the next.
void settle()
{
    for (int round = 0; round < SETTLE_ROUNDS; round++) {
        size_t before = peer_bus_calls();
        run_until_pong(peer_bus_ping());
        if (peer_bus_calls() == before) break;
    }
}

void send_signal(const signal_def &s, body_mode mode, fuzz_input &bytes)
{
    const service_address &a = orvane_services[s.service];
    peer_name &name = g_names[s.service];
    trace("signal %s %s", s.member, MODE_NAMES[static_cast<int>(mode)]);
    if (name.owner.empty()) return;   // nobody to send it
    DBusMessage *msg = dbus_message_new_signal(a.path, a.interface, s.member);
    // A signal has no error form; it is sent with an empty body.
    if (mode != body_mode::ERROR) body_fill(bytes, mode, msg, s.sig);
    dbus_message_set_sender(msg, name.owner.c_str());
    peer_bus_send(msg);
    dbus_message_unref(msg);
}

procedure_key proc_of(uint8_t b)
{
    return static_cast<procedure_key>(b % PROC_LAST);
}

size_t network_count()
{
    size_t n = 0;
    for (const network_data *net = network_current(); net && net->obj_path; net++) n++;
    return n;
}

// One of the requests the program makes by itself.
void request(fuzz_input &in)
{
    orvane_data *state = &W->state;
    uint8_t which = in.byte() % 10;
    uint8_t arg = in.byte();
    trace("request %d %d", which, arg);
    switch (which) {
    case 0: printer_state_request(state); break;
    case 1: network_state_request(state); break;
    case 2: procedure_metadata_get(&state->procedures[proc_of(arg)]); break;
    case 3: procedure_print_start(&state->print); break;
    case 4: procedure_target_set(proc_of(arg)); break;
    case 5: procedure_start_simple(proc_of(arg)); break;
    case 6: procedure_print_printer_cleaned(); break;
    case 7:
        if (size_t n = network_count()) network_connect_wifi(&network_current()[arg % n]);
        break;
    case 8:
        if (Eldbus_Proxy *network = state->dbus.proxy[NETWORK])
            eldbus_proxy_call(network, "setWifiPower", on_method_generic_ret, nullptr, -1, "b", EINA_TRUE);
        break;
    default: {
        Eldbus_Message *msg = eldbus_proxy_method_call_new(W->manager, "ListUnitsFiltered");
        if (!msg) break;
        Eldbus_Message_Iter *array = nullptr;
        if (eldbus_message_iter_arguments_append(eldbus_message_iter_get(msg), "as", &array)) {
            eldbus_message_iter_basic_append(array, 's', "mounted");
            eldbus_message_iter_container_close(eldbus_message_iter_get(msg), array);
        }
        eldbus_proxy_send(W->manager, msg, _on_list_units_ret, state, -1);
        break;
    }
    }
}

// A service restarts (a new owner), leaves the bus, or comes back.
void owner_change(fuzz_input &in)
{
    peer_name &name = g_names[in.byte() % SERVICE_LAST];
    uint8_t op = in.byte() % 3;
    std::string owner = op == 1 ? std::string() : peer_bus_unique_name();
    if (op == 2 && !name.owner.empty()) return;   // only a name without owner comes back
    trace("owner %s %s -> %s", name.name, name.owner.c_str(), owner.c_str());
    peer_bus_owner_change(name, owner);
}

// An action: a kind byte and its own bytes, from which it reads its
// parameters and bodies and the answers to the calls it causes.
void run_action(fuzz_input &in)
{
    uint8_t kind = in.byte() % 4;
    fuzz_input own = in.sized_slice();
    W->answers = &own;
    switch (kind) {
    case 0: {
        const signal_def &s = SIGNALS[own.byte() % (sizeof SIGNALS / sizeof SIGNALS[0])];
        body_mode mode = body_mode_of(own.byte());
        fuzz_input bytes = own.sized_slice();
        send_signal(s, mode, bytes);
        break;
    }
    case 1: request(own); break;
    case 2: owner_change(own); break;
    default: user_action(&W->state, W->win, own, peer_bus_pump); break;
    }
    settle();
    W->answers = nullptr;
}

void world_start(int *argc, char ***argv)
{
    W = new world;
    program_toolkit_init(argc, argv);

    for (int i = 0; i < SERVICE_LAST; i++) g_names[i] = {orvane_services[i].bus, peer_bus_unique_name()};
    if (!peer_bus_start(g_names, SERVICE_LAST, answer_call)) {
        fprintf(stderr, "orvane_fuzz_fast: could not start the in-process bus\n");
        abort();
    }

    // The program's start-up, in its order.
    W->win = program_start(&W->state, "orvane_fuzz_fast");
    orvane_data *state = &W->state;
    if (!peer_bus_conn()) {
        fprintf(stderr, "orvane_fuzz_fast: the program's connection did not register\n");
        abort();
    }

    const service_address &systemd = orvane_services[SERVICE_SYSTEMD];
    W->manager = eldbus_proxy_get(eldbus_object_get(state->dbus.conn, systemd.bus, systemd.path), systemd.interface);
    W->bus_object = eldbus_object_get(state->dbus.conn, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS);
    settle();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    program_env();
    // Nothing but the program's system connection may reach the bus here.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvane-fuzz", 1);
    world_start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input in{data, size};
    g_refused = 0;
    for (int i = 0; i < ACTIONS_MAX && !in.empty(); i++) run_action(in);
    pages_bound(&W->state);
    input_done("orvane_fuzz_fast");
    return 0;
}
