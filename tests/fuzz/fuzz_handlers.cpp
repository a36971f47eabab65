// libFuzzer harness over the program's D-Bus reply and signal handlers.
//
// One program for the whole run, as on the printer: a private dbus-daemon,
// the fake services of sim/, the window, main menu and start-up
// subscriptions of orvane_setup(). Each input is a list of actions; an
// action sends one signal from a fake service, or makes the program's own
// request and lets the fake answer it, with a body the input decides (the
// member's good signature with chosen values, extra trailing arguments, a
// short body, a random signature, an error reply), or works the knob. After
// each action the loop runs until every message it caused has been handled
// (see settle()). The program's state is never reset between inputs.
//
// Environment: ORVANE_FUZZ_TRACE=1 writes each action and the program's log
// lines to standard error; ORVANE_FUZZ_EXPECT_GOOD=1 aborts when the program
// logs a refused body (the seed corpus holds only good bodies).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include <Ecore.h>
#include <Elementary.h>

#include "core/log.h"
#include "screens/main_menu.h"
#include "app/orvane_data.h"
#include "app/setup.h"
#include "fake_disks.h"
#include "fake_led.h"
#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"
#include "fuzz_body.h"
#include "fuzz_program.h"
#include "screens/menus/menu_tables.h"
#include "network/network.h"
#include "printer/print_data.h"
#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "printer/printer_errors.h"
#include "printer/requests.h"
#include "storage/mounts.h"
#include "ui/ui_input.h"
#include "ui/ui_stack.h"
#include "screens/material_wizards.h"

using namespace orvane;
using namespace orvane::fuzz;

namespace {

struct member {
    const char *name;
    const char *sig;
};

constexpr member PRINTER_SIGNALS[] = {
    {"onProcedureStart", "ss"},
    {"onProcedureNextStep", "ss"},
    {"onProcedureFinished", "s"},
    {"onError", "yqs"},
};
constexpr member NETWORK_SIGNALS[] = {
    {"networkServiceInfoChanged", ""},
    {"EthernetPowerChanged", "b"},
    {"WifiPowerChanged", "b"},
    {"HotspotEnabledChanged", "b"},
};
constexpr member SYSTEMD_SIGNALS[] = {
    {"UnitNew", "so"},
    {"UnitRemoved", "so"},
};
constexpr const char *NETWORK_LIST_SIG = "a(ossssybbbssas)";
constexpr const char *UNITS_SIG = "a(ssssssouso)";
constexpr size_t UNIT_SLOTS = 4;   // known_paths[0..3]
constexpr int ACTIONS_MAX = 12;

const char *const MODE_NAMES[] = {"good", "extra", "short", "random", "error"};

// A mount unit object served on the fake systemd's connection whose
// "Result" and "Where" replies the input decides.
struct unit_slot {
    std::string path;
    std::string type[2];   // declared property types
    std::string blob[2];   // input bytes the value is read from
    bool error[2] = {false, false};
    Eldbus_Property props[3] = {};
    std::unique_ptr<Eldbus_Service_Interface_Desc> desc;
    Eldbus_Service_Interface *iface = nullptr;
};

struct world {
    sim::fake_printer *fp = nullptr;
    sim::fake_network *fn = nullptr;
    sim::fake_systemd *fs = nullptr;
    sim::fake_led *fl = nullptr;
    orvane_data state{};
    Evas_Object *win = nullptr;
    Eldbus_Object *barrier[3] = {};
    Eldbus_Proxy *manager = nullptr;
    unit_slot slots[UNIT_SLOTS];
    size_t property_reads = 0;
    int pongs = 0;
};

world *W = nullptr;

// A private bus that dies with this process, however it ends.
bool start_bus()
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], 3);
        if (fds[0] != 3) close(fds[0]);
        if (fds[1] != 3) close(fds[1]);
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
        }
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string address;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
    close(fds[0]);
    if (address.empty()) return false;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return true;
}

// Iterates the loop until pred() holds; a program that stops answering is
// a finding, reported as a crash.
void run_until(const std::function<bool()> &pred, const char *what, double timeout_s = 20.0)
{
    double end = ecore_time_get() + timeout_s;
    while (!pred()) {
        if (ecore_time_get() > end) {
            fprintf(stderr, "orvane_fuzz: no progress waiting for %s\n", what);
            abort();
        }
        ecore_main_loop_iterate();
    }
}

void pong_cb(void *, const Eldbus_Message *, Eldbus_Pending *)
{
    W->pongs++;
}

size_t calls_seen()
{
    return W->fp->svc.calls.size() + W->fn->svc.calls.size() + W->fs->svc.calls.size() + W->property_reads;
}

// Runs the loop until everything the last action caused has been handled.
// A ping from the program's connection to a fake is answered after every
// message the program sent that fake before it, and the answer arrives
// after every message the fake sent the program before it. So after one
// round each signal sent so far has been handled; after a further round
// with no new calls at the fakes, every call and its reply has been too.
void settle()
{
    for (int round = 0; round < 24; round++) {
        size_t before = calls_seen();
        W->pongs = 0;
        for (Eldbus_Object *obj : W->barrier) eldbus_object_peer_ping(obj, pong_cb, nullptr);
        run_until([] { return W->pongs == 3; }, "the services' pings");
        if (round >= 1 && calls_seen() == before) break;
    }
    // Recorded calls would grow without end over a long run.
    W->fp->svc.calls.clear();
    W->fn->svc.calls.clear();
    W->fs->svc.calls.clear();
    W->fs->property_reads.clear();
    W->property_reads = 0;
}

// A body spec: mode byte, then the bytes the values are read from.
struct body_spec {
    body_mode mode;
    fuzz_input bytes;
};

body_spec read_spec(fuzz_input &in)
{
    body_mode mode = body_mode_of(in.byte());
    return {mode, in.sized_slice()};
}

void emit(sim::fake_service &svc, const member &m, body_spec spec)
{
    trace("signal %s %s", m.name, MODE_NAMES[static_cast<int>(spec.mode)]);
    sim::fake_emit(svc, m.name, [&](Eldbus_Message *msg) {
        // A signal has no error form; it is sent with an empty body.
        if (spec.mode != body_mode::ERROR) body_fill(spec.bytes, spec.mode, msg, m.sig);
    });
}

// Lets svc answer member with the body spec's body while trigger's request (or
// what it sets off) is handled.
void answer_with(sim::fake_service &svc, const char *name, const char *good_sig, body_spec spec,
                 const std::function<void()> &trigger)
{
    trace("reply %s %s", name, MODE_NAMES[static_cast<int>(spec.mode)]);
    std::string sig = good_sig;
    svc.overrides[name] = [spec, sig](const Eldbus_Message *call) -> Eldbus_Message * {
        fuzz_input bytes = spec.bytes;
        if (spec.mode == body_mode::ERROR) return error_reply(bytes, call);
        Eldbus_Message *reply = eldbus_message_method_return_new(call);
        if (reply) body_fill(bytes, spec.mode, reply, sig);
        return reply;
    };
    trigger();
    settle();
    svc.overrides.erase(name);
}

// The power rows of the network menu, as start-up subscribed them.
menu_entry_def *network_row(const char *getter)
{
    for (menu_entry_def *row = menu_settings_network.entry; row && row->label; row++)
        if (row->dbus.get && strcmp(row->dbus.get, getter) == 0) return row;
    return nullptr;
}

size_t network_count()
{
    size_t n = 0;
    for (const network_data *net = network_current(); net && net->obj_path; net++) n++;
    return n;
}

procedure_key proc_of(uint8_t b)
{
    return static_cast<procedure_key>(b % PROC_LAST);
}

void printer_reply(fuzz_input &in)
{
    orvane_data *state = &W->state;
    Eldbus_Proxy *printer = state->dbus.proxy[PRINTER];
    uint8_t which = in.byte() % 8;
    procedure_key key = proc_of(in.byte());
    body_spec spec = read_spec(in);
    sim::fake_service &svc = W->fp->svc;
    switch (which) {
    case 0:
        answer_with(svc, "getAvailableProcedures", "a(sb)", spec, [&] {
            eldbus_proxy_call(printer, "getAvailableProcedures", _on_get_available_procedures_ret, state, -1, "");
        });
        break;
    case 1:
        answer_with(svc, "getActiveProcedures", "a(ss)", spec, [&] {
            eldbus_proxy_call(printer, "getActiveProcedures", _on_get_active_procedures_ret, state, -1, "");
        });
        break;
    case 2:
        answer_with(svc, "getError", "yqs", spec,
                    [&] { eldbus_proxy_call(printer, "getError", _on_get_error_ret, state, -1, ""); });
        break;
    case 3:
        answer_with(svc, "getProcedureMetaData", "a{sv}", spec,
                    [&] { procedure_metadata_get(&state->procedures[key]); });
        break;
    case 4:
        answer_with(svc, "startProcedure", "b", spec, [&] { procedure_print_start(&state->print); });
        break;
    case 5:
        answer_with(svc, "startProcedure", "b", spec, [&] { procedure_target_set(key); });
        break;
    case 6:
        answer_with(svc, "startProcedure", "b", spec, [&] { procedure_start_simple(key); });
        break;
    default:
        answer_with(svc, "messageProcedure", "b", spec, [&] { procedure_print_printer_cleaned(); });
        break;
    }
}

void network_signal(fuzz_input &in)
{
    const member &m = NETWORK_SIGNALS[in.byte() % 4];
    body_spec spec = read_spec(in);
    if (m.sig[0]) {
        emit(W->fn->svc, m, spec);
        settle();
        return;
    }
    // The change signal makes the program ask for the list again: its
    // answer is the next spec.
    body_spec list = read_spec(in);
    answer_with(W->fn->svc, "getNetworkServicesInfo", NETWORK_LIST_SIG, list, [&] { emit(W->fn->svc, m, spec); });
}

void network_reply(fuzz_input &in)
{
    orvane_data *state = &W->state;
    Eldbus_Proxy *network = state->dbus.proxy[NETWORK];
    uint8_t which = in.byte() % 6;
    uint8_t pick = in.byte();
    body_spec spec = read_spec(in);
    sim::fake_service &svc = W->fn->svc;
    static const char *const getters[] = {"isEthernetPowered", "isWifiPowered", "isHotspotEnabled"};
    switch (which) {
    case 0:
        answer_with(svc, "getNetworkServicesInfo", NETWORK_LIST_SIG, spec, [&] {
            eldbus_proxy_call(network, "getNetworkServicesInfo", on_method_get_network_info_ret, state, -1, "b",
                              EINA_TRUE);
        });
        break;
    case 1:
    case 2:
    case 3: {
        menu_entry_def *row = network_row(getters[which - 1]);
        if (!row) break;
        answer_with(svc, row->dbus.get, "b", spec, [&] {
            eldbus_proxy_call(network, row->dbus.get, row->dbus.get_cb, &row->item, -1, "");
        });
        break;
    }
    case 4: {
        size_t n = network_count();
        if (!n) break;
        const network_data *net = &network_current()[pick % n];
        answer_with(svc, "connectWifiNetwork", "b", spec, [&] { network_connect_wifi(net); });
        break;
    }
    default:
        answer_with(svc, "setWifiPower", "", spec, [&] {
            eldbus_proxy_call(network, "setWifiPower", on_method_generic_ret, nullptr, -1, "b", EINA_TRUE);
        });
        break;
    }
}

Eina_Bool slot_property_get(const Eldbus_Service_Interface *iface, const char *propname, Eldbus_Message_Iter *iter,
                            const Eldbus_Message *request, Eldbus_Message **error)
{
    auto *slot = static_cast<unit_slot *>(eldbus_service_object_data_get(iface, "fuzz_slot"));
    if (!slot) return EINA_FALSE;
    W->property_reads++;
    int i = strcmp(propname, "Result") == 0 ? 0 : 1;
    fuzz_input in{reinterpret_cast<const uint8_t *>(slot->blob[i].data()), slot->blob[i].size()};
    if (slot->error[i]) {
        *error = error_reply(in, request);
        return EINA_FALSE;
    }
    body_budget budget;
    append_values(in, iter, slot->type[i], budget);
    return EINA_TRUE;
}

void slot_register(unit_slot &slot)
{
    if (slot.iface) eldbus_service_interface_unregister(slot.iface);
    slot.props[0] = {"Result", slot.type[0].c_str(), slot_property_get, nullptr, 0};
    slot.props[1] = {"Where", slot.type[1].c_str(), slot_property_get, nullptr, 0};
    slot.props[2] = {nullptr, nullptr, nullptr, nullptr, 0};
    slot.desc.reset(new Eldbus_Service_Interface_Desc{"org.freedesktop.systemd1.Mount", nullptr, nullptr, slot.props,
                                                      nullptr, nullptr});
    slot.iface = eldbus_service_interface_register(W->fs->svc.conn, slot.path.c_str(), slot.desc.get());
    if (slot.iface) eldbus_service_object_data_set(slot.iface, "fuzz_slot", &slot);
}

// Sets what one unit object answers for its two properties: a string (the
// good type), another type, or an error.
void unit_configure(fuzz_input &in)
{
    unit_slot &slot = W->slots[in.byte() % UNIT_SLOTS];
    for (int i = 0; i < 2; i++) {
        uint8_t mode = in.byte() % 8;
        fuzz_input bytes = in.sized_slice();
        slot.error[i] = mode == 7;
        slot.type[i] = mode < 5 ? "s" : random_type(bytes, 2);
        slot.blob[i].assign(reinterpret_cast<const char *>(bytes.p), bytes.n);
    }
    trace("unit %s Result %s%s Where %s%s", slot.path.c_str(), slot.type[0].c_str(), slot.error[0] ? " error" : "",
          slot.type[1].c_str(), slot.error[1] ? " error" : "");
    slot_register(slot);
}

void list_units(fuzz_input &in)
{
    body_spec spec = read_spec(in);
    answer_with(W->fs->svc, "ListUnitsFiltered", UNITS_SIG, spec, [&] {
        Eldbus_Message *msg = eldbus_proxy_method_call_new(W->manager, "ListUnitsFiltered");
        if (!msg) return;
        Eldbus_Message_Iter *array = nullptr;
        if (eldbus_message_iter_arguments_append(eldbus_message_iter_get(msg), "as", &array)) {
            eldbus_message_iter_basic_append(array, 's', "mounted");
            eldbus_message_iter_container_close(eldbus_message_iter_get(msg), array);
        }
        eldbus_proxy_send(W->manager, msg, _on_list_units_ret, &W->state, -1);
    });
}

void user(fuzz_input &in)
{
    user_action(&W->state, W->win, in, nullptr);
    settle();
}

void run_action(fuzz_input &in)
{
    switch (in.byte() % 8) {
    case 0: {
        const member &m = PRINTER_SIGNALS[in.byte() % 4];
        emit(W->fp->svc, m, read_spec(in));
        settle();
        break;
    }
    case 1: printer_reply(in); break;
    case 2: network_signal(in); break;
    case 3: network_reply(in); break;
    case 4: {
        const member &m = SYSTEMD_SIGNALS[in.byte() % 2];
        emit(W->fs->svc, m, read_spec(in));
        settle();
        break;
    }
    case 5: list_units(in); break;
    case 6: unit_configure(in); break;
    default: user(in); break;
    }
}

void wait_owned(sim::fake_service &svc)
{
    run_until([&svc] { return svc.owns_name; }, svc.bus_name.c_str());
}

void world_start(int *argc, char ***argv)
{
    W = new world;
    program_toolkit_init(argc, argv);

    W->fp = sim::fake_printer_start();
    W->fn = sim::fake_network_start();
    W->fs = sim::fake_systemd_start();
    W->fl = sim::fake_led_start();
    if (!W->fp || !W->fn || !W->fs || !W->fl) {
        fprintf(stderr, "orvane_fuzz: could not start the fake services\n");
        abort();
    }
    wait_owned(W->fp->svc);
    wait_owned(W->fn->svc);
    wait_owned(W->fs->svc);
    wait_owned(W->fl->svc);
    W->fp->available = {{"PRINT", true}, {"HEATUP_BED", true}};
    sim::fake_printer_meta_set(W->fp, "PRINT", "jobname", sim::fake_meta_value::text("cube"));
    for (size_t i = 0; i < UNIT_SLOTS; i++) {
        unit_slot &slot = W->slots[i];
        slot.path = known_paths[i];
        slot.type[0] = slot.type[1] = "s";
        slot.blob[0] = std::string("\x07") + "success";
        slot.blob[1] = std::string("\x0b") + "/media/usb0";
        slot_register(slot);
    }

    // The program's start-up, in its order.
    W->win = program_start(&W->state, "orvane_fuzz");
    orvane_data *state = &W->state;

    const char *names[] = {"nl.quorvel.printer", "nl.quorvel.network", "org.freedesktop.systemd1"};
    for (int i = 0; i < 3; i++) W->barrier[i] = eldbus_object_get(state->dbus.conn, names[i], "/");
    Eldbus_Object *manager = eldbus_object_get(state->dbus.conn, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
    W->manager = eldbus_proxy_get(manager, "org.freedesktop.systemd1.Manager");
    settle();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    program_env();
    if (!start_bus()) {
        fprintf(stderr, "orvane_fuzz: could not start a private dbus-daemon\n");
        abort();
    }
    world_start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_input in{data, size};
    g_refused = 0;
    for (int i = 0; i < ACTIONS_MAX && !in.empty(); i++) run_action(in);
    pages_bound(&W->state);
    input_done("orvane_fuzz");
    return 0;
}
