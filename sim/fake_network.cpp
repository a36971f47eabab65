/*
 * Answers the calls of a simulated network service from a list of services and three on/off flags
 * held in one fake_network. Eldbus enters through the method table; each handler finds its
 * fake_network through the interface's object data, has the call recorded, and stops there when an
 * override has answered instead. Setters change a flag and then signal it. A connect runs in two
 * steps: the handler decides the result and holds the reply, and a timer later applies the new
 * state, signals it and sends the reply. Start must come before any other use, and stop ends a
 * connect still pending.
 */
#include "fake_network.h"

namespace orvane::sim {

namespace {

constexpr const char *BUS_NAME = "nl.quorvel.network";
constexpr const char *OBJ_PATH = "/nl/quorvel/network";
constexpr const char *IFACE = "nl.quorvel";
// Start stores the fake_network under this key, the handlers look it up and stop removes it, so
// all three must use the same one.
constexpr const char *DATA_KEY = "fake_network";
// A reply above this size (bytes, roughly) is sent whole before the handler
// returns; smaller ones are sent by Eldbus as usual.
constexpr size_t LARGE_REPLY = 64 * 1024;

fake_network *fake_of(const Eldbus_Service_Interface *iface)
{
    return static_cast<fake_network *>(eldbus_service_object_data_get(iface, DATA_KEY));
}

Eldbus_Message *bool_reply(const Eldbus_Message *call, bool value)
{
    Eldbus_Message *reply = eldbus_message_method_return_new(call);
    eldbus_message_arguments_append(reply, "b", static_cast<Eina_Bool>(value));
    return reply;
}

// The call's argument is not read: the reply lists all services, whatever the flag says.
Eldbus_Message *get_services_info(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_network *fn = fake_of(iface);
    if (fake_record(fn->svc, msg)) return nullptr;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    Eldbus_Message_Iter *main = eldbus_message_iter_get(reply);
    Eldbus_Message_Iter *array = eldbus_message_iter_container_new(main, 'a', "(ossssybbbssas)");
    // A rough size, enough to choose how to send: 64 bytes a record for the fixed fields and
    // padding, 16 for each security entry, plus the string lengths. At 160 bytes a record, 409
    // records (65440) stay below the limit of 65536 and 410 (65600) reach it.
    size_t bytes = 0;
    for (const auto &s : fn->services) {
        fake_network_append_service(array, s);
        bytes += 64 + s.obj_path.size() + s.state.size() + s.error.size() + s.ssid.size() + s.ipv4.size() +
                 s.ipv6.size() + 16 * s.security.size();
    }
    eldbus_message_iter_container_close(main, array);
    // A long list does not fit into the socket at once.
    if (bytes < LARGE_REPLY) return reply;
    // Returning null afterwards tells Eldbus that there is nothing left to send; returning the
    // reply as well would send it twice.
    fake_send_whole(fn->svc, reply);
    return nullptr;
}

// The three state queries differ just in the flag they read, so each passes a pointer to that
// member.
Eldbus_Message *getter(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg,
                       bool fake_network::*field)
{
    fake_network *fn = fake_of(iface);
    if (fake_record(fn->svc, msg)) return nullptr;
    return bool_reply(msg, fn->*field);
}

Eldbus_Message *is_ethernet_powered(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return getter(iface, msg, &fake_network::ethernet_powered);
}

Eldbus_Message *is_wifi_powered(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return getter(iface, msg, &fake_network::wifi_powered);
}

Eldbus_Message *is_hotspot_enabled(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return getter(iface, msg, &fake_network::hotspot_enabled);
}

// A setter stores the new state, answers with an empty reply and then
// reports the change with its signal, as the real service does.
Eldbus_Message *setter(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg,
                       bool fake_network::*field, void (*emit)(fake_network *, bool))
{
    fake_network *fn = fake_of(iface);
    // Read the argument before the call is recorded: recording walks the
    // message's own iterator to its end.
    Eina_Bool on = EINA_FALSE;
    bool readable = eldbus_message_arguments_get(msg, "b", &on);
    if (fake_record(fn->svc, msg)) return nullptr;
    // Checked after recording, so a call with a wrong body is still recorded and an override can
    // still answer it.
    if (!readable)
        return eldbus_message_error_new(msg, "org.freedesktop.DBus.Error.InvalidArgs", "expected \"b\"");
    fn->*field = on;
    Eldbus_Message *reply = eldbus_message_method_return_new(msg);
    // Sent here instead of returned: Eldbus sends a returned reply after the handler ends, which
    // would put the signal ahead of it.
    eldbus_connection_send(fn->svc.conn, reply, nullptr, nullptr, -1);
    emit(fn, on);
    return nullptr;
}

Eldbus_Message *set_ethernet_power(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return setter(iface, msg, &fake_network::ethernet_powered, fake_network_emit_ethernet_power);
}

Eldbus_Message *set_wifi_power(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return setter(iface, msg, &fake_network::wifi_powered, fake_network_emit_wifi_power);
}

Eldbus_Message *set_hotspot_enabled(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    return setter(iface, msg, &fake_network::hotspot_enabled, fake_network_emit_hotspot);
}

// Gives the first service with this path, or null. The pointer leads into the vector, so it must
// not be kept across a change of the list.
fake_network_service *service_at(fake_network *fn, const std::string &path)
{
    for (auto &s : fn->services)
        if (s.obj_path == path) return &s;
    return nullptr;
}

// Answers the connect held, with ok.
void connect_answer(fake_network *fn, bool ok)
{
    Eldbus_Message *reply = fn->connect_reply;
    // Cleared before sending, so a later connect or stop cannot use the same reply again. With no
    // connect held this does nothing, which lets callers skip the check.
    fn->connect_reply = nullptr;
    if (!reply) return;
    eldbus_message_arguments_append(reply, "b", static_cast<Eina_Bool>(ok));
    eldbus_connection_send(fn->svc.conn, reply, nullptr, nullptr, -1);
}

Eina_Bool connect_done_cb(void *data)
{
    auto *fn = static_cast<fake_network *>(data);
    // Ecore deletes the timer once this callback returns ECORE_CALLBACK_CANCEL; a pointer left
    // here would make the next connect or stop delete it a second time.
    fn->connect_timer = nullptr;
    // Looked up again by path, since the list may have changed while the timer ran. If the service
    // has gone, no state changes and the caller gets false.
    fake_network_service *s = service_at(fn, fn->connecting_path);
    if (s) {
        s->state = fn->connecting_ok ? "online" : "failure";
        s->error = fn->connecting_ok ? "" : "invalid-key";
        // A join with a passphrase keeps it, as a network manager does.
        if (fn->connecting_ok && !fn->connecting_passphrase.empty()) {
            s->favorite = true;
            s->saved = fn->connecting_passphrase;
        }
        // The signal goes out before the reply, so a client hears of the new state before its
        // connect call returns.
        fake_network_emit_info_changed(fn);
    }
    connect_answer(fn, s && fn->connecting_ok);
    return ECORE_CALLBACK_CANCEL;
}

Eldbus_Message *connect_wifi_network(const Eldbus_Service_Interface *iface, const Eldbus_Message *msg)
{
    fake_network *fn = fake_of(iface);
    // Read the arguments before the call is recorded (recording walks the
    // message's own iterator).
    const char *path = nullptr, *passphrase = nullptr;
    bool readable = eldbus_message_arguments_get(msg, "os", &path, &passphrase);
    // An unreadable body leaves both strings empty, so no null pointer reaches std::string.
    std::string service_path = readable && path ? path : "";
    std::string given = readable && passphrase ? passphrase : "";
    if (fake_record(fn->svc, msg)) return nullptr;
    if (!readable)
        return eldbus_message_error_new(msg, "org.freedesktop.DBus.Error.InvalidArgs", "expected \"os\"");
    fake_network_service *s = service_at(fn, service_path);
    // A refused request returns before the pending connect is touched, so that one runs on to its
    // own end.
    if (!fn->connect_result || !s) return bool_reply(msg, false);
    // A new connect ends the one before it.
    if (fn->connect_timer) ecore_timer_del(fn->connect_timer);
    fn->connect_timer = nullptr;
    // The earlier caller gets false now; its timer is already gone, so it is not answered twice.
    connect_answer(fn, false);
    fn->connecting_path = service_path;
    fn->connecting_passphrase = given;
    // An empty passphrase joins with the one the service holds: the saved
    // one, or the one in use on a network it is joined to.
    bool joined = s->state == "online" || s->state == "ready";
    // The order is given, saved, in use. For "workshop" with "printer42": "wrong" fails; an empty
    // one succeeds while the network is online and not a favorite, but fails when it is idle and
    // not a favorite. For a favorite the saved one counts, even while joined.
    std::string used = !given.empty() ? given : s->favorite ? s->saved : joined ? s->passphrase : "";
    // The result is fixed here and applied by the timer. A service without a passphrase accepts
    // whatever is given.
    fn->connecting_ok = s->passphrase.empty() || used == s->passphrase;
    // Set after the check above, which still needs the old state to know whether the network was
    // joined.
    s->state = "association";
    s->error = "";
    // Held until connect_answer sends it, so the caller waits about connect_seconds for its
    // result.
    fn->connect_reply = eldbus_message_method_return_new(msg);
    fake_network_emit_info_changed(fn);
    fn->connect_timer = ecore_timer_add(fn->connect_seconds, connect_done_cb, fn);
    return nullptr;
}

// The signatures must match what the handlers read and append; the all-null row ends the table.
const Eldbus_Method methods[] = {
    {"getNetworkServicesInfo", ELDBUS_ARGS({"b", "all"}), ELDBUS_ARGS({"a(ossssybbbssas)", "services"}),
     get_services_info, 0},
    {"isEthernetPowered", nullptr, ELDBUS_ARGS({"b", "powered"}), is_ethernet_powered, 0},
    {"isWifiPowered", nullptr, ELDBUS_ARGS({"b", "powered"}), is_wifi_powered, 0},
    {"isHotspotEnabled", nullptr, ELDBUS_ARGS({"b", "enabled"}), is_hotspot_enabled, 0},
    {"setEthernetPower", ELDBUS_ARGS({"b", "powered"}), nullptr, set_ethernet_power, 0},
    {"setWifiPower", ELDBUS_ARGS({"b", "powered"}), nullptr, set_wifi_power, 0},
    {"setHotspotEnabled", ELDBUS_ARGS({"b", "enabled"}), nullptr, set_hotspot_enabled, 0},
    {"connectWifiNetwork", ELDBUS_ARGS({"o", "service"}, {"s", "passphrase"}), ELDBUS_ARGS({"b", "connected"}),
     connect_wifi_network, 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// The names and signatures must match those the emit functions below pass. The info signal has no
// body, so a client has to ask for the list again.
const Eldbus_Signal signals[] = {
    {"networkServiceInfoChanged", nullptr, 0},
    {"EthernetPowerChanged", ELDBUS_ARGS({"b", "powered"}), 0},
    {"WifiPowerChanged", ELDBUS_ARGS({"b", "powered"}), 0},
    {"HotspotEnabledChanged", ELDBUS_ARGS({"b", "enabled"}), 0},
    {nullptr, nullptr, 0},
};

const Eldbus_Service_Interface_Desc desc = {IFACE, methods, signals, nullptr, nullptr, nullptr};

}  // namespace

std::vector<fake_network_service> fake_network_default_services()
{
    std::vector<fake_network_service> out(3);
    out[0].obj_path = "/net/connman/service/ethernet_0011223344_cable";
    out[0].tech = "ethernet";
    out[0].ipv4 = "192.168.1.10";
    out[0].ipv6 = "fe80::211:22ff:fe33:4455";
    out[0].favorite = out[0].autoconnect = true;
    out[1].obj_path = "/net/connman/service/wifi_0011223344_776f726b73686f70_managed_psk";
    out[1].tech = "wifi";
    out[1].ssid = "workshop";
    out[1].strength = 80;
    out[1].ipv4 = "10.0.0.5";
    out[1].security = {"psk"};
    out[1].passphrase = "printer42";
    out[2].obj_path = "/net/connman/service/wifi_0011223344_6775657374_managed_none";
    out[2].tech = "wifi";
    out[2].ssid = "guest";
    out[2].state = "idle";
    out[2].strength = 40;
    out[2].security = {"none"};
    return out;
}

// Appends one record to an open array, which the caller closes. The values must follow the order
// of "(ossssybbbssas)": eleven basic values, then the security strings, whose array is written
// even when empty.
void fake_network_append_service(Eldbus_Message_Iter *array, const fake_network_service &s)
{
    Eldbus_Message_Iter *rec = eldbus_message_iter_container_new(array, 'r', nullptr);
    eldbus_message_iter_arguments_append(rec, "ossssybbbss", s.obj_path.c_str(), s.state.c_str(),
                                         s.error.c_str(), s.ssid.c_str(), s.tech.c_str(), s.strength,
                                         static_cast<Eina_Bool>(s.favorite),
                                         static_cast<Eina_Bool>(s.immutable),
                                         static_cast<Eina_Bool>(s.autoconnect), s.ipv4.c_str(),
                                         s.ipv6.c_str());
    Eldbus_Message_Iter *sec = eldbus_message_iter_container_new(rec, 'a', "s");
    for (const auto &t : s.security) eldbus_message_iter_basic_append(sec, 's', t.c_str());
    eldbus_message_iter_container_close(rec, sec);
    eldbus_message_iter_container_close(array, rec);
}

fake_network *fake_network_start()
{
    auto *fn = new fake_network;
    fn->services = fake_network_default_services();
    fn->svc.bus_name = BUS_NAME;
    fn->svc.path = OBJ_PATH;
    fn->svc.interface = IFACE;
    fn->svc.conn = fake_connection_open();
    if (!fn->svc.conn) {
        delete fn;
        return nullptr;
    }
    fn->svc.iface = eldbus_service_interface_register(fn->svc.conn, OBJ_PATH, &desc);
    if (fn->svc.iface) eldbus_service_object_data_set(fn->svc.iface, DATA_KEY, fn);
    // Requested last, so that a client which sees the name appear finds the object and its data in
    // place. The caller owns the result and ends it with fake_network_stop.
    fake_name_request(fn->svc);
    return fn;
}

void fake_network_stop(fake_network *fn)
{
    if (!fn) return;
    // The timer's callback holds fn, so it must go before fn is deleted.
    if (fn->connect_timer) ecore_timer_del(fn->connect_timer);
    // A reply still held is dropped unsent.
    if (fn->connect_reply) eldbus_message_unref(fn->connect_reply);
    if (fn->svc.iface) eldbus_service_object_data_del(fn->svc.iface, DATA_KEY);
    fake_service_close(fn->svc);
    delete fn;
}

void fake_network_emit_info_changed(fake_network *fn)
{
    fake_emit(fn->svc, "networkServiceInfoChanged", nullptr);
}

// This and the two below just send the signal and leave the flag as it is; the setters store the
// value first.
void fake_network_emit_ethernet_power(fake_network *fn, bool on)
{
    fake_emit_args(fn->svc, "EthernetPowerChanged", "b", static_cast<Eina_Bool>(on));
}

void fake_network_emit_wifi_power(fake_network *fn, bool on)
{
    fake_emit_args(fn->svc, "WifiPowerChanged", "b", static_cast<Eina_Bool>(on));
}

void fake_network_emit_hotspot(fake_network *fn, bool on)
{
    fake_emit_args(fn->svc, "HotspotEnabledChanged", "b", static_cast<Eina_Bool>(on));
}

}  // namespace orvane::sim
