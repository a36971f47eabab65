#include "network/network.h"

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/markup.h"

namespace orvane {

namespace {

// The service's members this client calls or follows, besides the
// switches' (in the header).
constexpr const char *GET_SERVICES = "getNetworkServicesInfo";
constexpr const char *SERVICES_CHANGED = "networkServiceInfoChanged";
constexpr const char *CONNECT_WIFI = "connectWifiNetwork";

constexpr const char *LIST_SIGNATURE = "a(ossssybbbssas)";
constexpr const char *RECORD_SIGNATURE = "ossssybbbssas";

Eldbus_Proxy *_proxy = nullptr;
network_listener _listener;
// The current list; pages that show entries of an older one hold it.
std::shared_ptr<network_list> _current;
// The list request in flight, and whether the list changed again while it
// was out. A storm of change signals costs one request in flight and one
// more after its reply, however many signals came.
Eldbus_Pending *_list_pending;
bool _list_stale;
// Every list request is numbered when it is sent; the current list is the
// answer to request _list_answered.
unsigned long _list_sent;
unsigned long _list_answered;
size_t _alive = 0;

// Copies text into a fixed field, cut to the field without splitting a
// UTF-8 sequence, always terminated.
template <size_t N>
void field_copy(char (&field)[N], const char *text)
{
    std::string cut = utf8_truncate(text ? text : "", N - 1);
    memcpy(field, cut.c_str(), cut.size() + 1);
}

network_tech tech_from_text(const char *text)
{
    if (!text) return TECH_UNKNOWN;
    if (strcmp(text, "ethernet") == 0) return TECH_ETHERNET;
    if (strcmp(text, "wifi") == 0) return TECH_WIFI;
    return TECH_UNKNOWN;
}

// A syntactically valid D-Bus object path ("/", or "/" separated non-empty
// elements of [A-Za-z0-9_]); libdbus aborts on anything else.
bool object_path_valid(const char *path)
{
    if (!path || path[0] != '/') return false;
    if (path[1] == '\0') return true;
    bool element_empty = true;
    for (const char *p = path + 1; *p; p++) {
        if (*p == '/') {
            if (element_empty) return false;
            element_empty = true;
            continue;
        }
        bool ok = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                  *p == '_';
        if (!ok) return false;
        element_empty = false;
    }
    return !element_empty;
}

// Whether a security list asks for a passphrase: anything but "none".
bool security_secured(Eldbus_Message_Iter *security)
{
    bool secured = false;
    const char *sec = nullptr;
    while (security && eldbus_message_iter_get_and_next(security, 's', &sec))
        if (sec && strcmp(sec, "none") != 0) secured = true;
    return secured;
}

// The reply to CONNECT_WIFI (data: a copy of the service's path,
// released here): logged as every boolean reply is, then told to the
// listener. A body is read once only (a second read finds its iterator at
// the end).
void _on_connect_wifi_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    std::unique_ptr<std::string> path(static_cast<std::string *>(data));
    Eina_Bool accepted = EINA_FALSE;
    if (!dbus_msg_is_error(msg)) {
        if (!dbus_msg_signature_is(msg, "b") || !eldbus_message_arguments_get(msg, "b", &accepted)) {
            ERR("Signature mismatch, \"b\".");
            accepted = EINA_FALSE;
        } else if (accepted) {
            INF("Ran %s successfully.", CONNECT_WIFI);
        } else {
            WRN("%s failed to run.", CONNECT_WIFI);
        }
    }
    if (_listener.connect_replied) _listener.connect_replied(_listener.data, path->c_str(), accepted);
}

}  // namespace

network_list::network_list() : entries(1, network_data{})
{
    _alive++;
}

network_list::~network_list()
{
    for (network_data &entry : entries) free(entry.obj_path);
    _alive--;
}

const network_data *network_list::data() const
{
    return entries.data();
}

size_t network_list::count() const
{
    return entries.size() - 1;
}

std::shared_ptr<const network_list> network_list_ref(const network_data *networks)
{
    if (!networks || !_current || networks != _current->data()) return nullptr;
    return _current;
}

size_t network_list_alive()
{
    return _alive;
}

void network_listener_set(const network_listener *listener)
{
    _listener = listener ? *listener : network_listener{};
}

void network_init(Eldbus_Proxy *proxy)
{
    _proxy = proxy;
}

void network_list_request()
{
    // A call on an absent proxy would only be refused by the bus library
    // (with its own error lines); skip it instead.
    if (!_proxy) return;
    if (_list_pending) {
        _list_stale = true;
        return;
    }
    _list_pending = eldbus_proxy_call(_proxy, GET_SERVICES, on_method_get_network_info_ret, nullptr,
                                      -1, "b", EINA_TRUE);
    if (_list_pending) _list_sent++;
}

void network_start()
{
    if (!_proxy) return;
    network_request_state();
    eldbus_proxy_signal_handler_add(_proxy, SERVICES_CHANGED, on_signal_network_info_changed_ret, nullptr);
}

unsigned long network_list_sent()
{
    return _list_sent;
}

unsigned long network_list_answered()
{
    return _list_answered;
}

const network_data *network_current()
{
    return _current ? _current->data() : nullptr;
}

namespace {

// Each switch: its setter, its getter and whom the getter's replies are for.
struct power_switch {
    const char *set;
    const char *get;
    void *subscriber;
};
power_switch _switches[] = {
    {NETWORK_ETHERNET.set, NETWORK_ETHERNET.get, nullptr},
    {NETWORK_WIFI.set, NETWORK_WIFI.get, nullptr},
    {NETWORK_HOTSPOT.set, NETWORK_HOTSPOT.get, nullptr},
};

void _on_power_set_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    auto *sw = static_cast<power_switch *>(data);
    const char *name = nullptr, *text = nullptr;
    if (!eldbus_message_error_get(msg, &name, &text)) return;
    ERR("%s %s", name ? name : "", text ? text : "");
    // Nothing to tell when the program ends.
    if (name && strcmp(name, ELDBUS_ERROR_PENDING_CANCELED) == 0) return;
    if (_listener.power_refused) _listener.power_refused(_listener.data, sw->set, text && *text ? text : name);
    // The service kept its state: the switch shows it again.
    if (_proxy) eldbus_proxy_call(_proxy, sw->get, on_method_is_network_powered_ret, sw->subscriber, -1, "");
}

}  // namespace

void network_request_state()
{
    if (!_proxy) return;
    for (const power_switch &sw : _switches)
        eldbus_proxy_call(_proxy, sw.get, on_method_is_network_powered_ret, sw.subscriber, -1, "");
    network_list_request();
}

void network_power_follow(const char *getter, void *subscriber)
{
    if (!getter) return;
    for (power_switch &sw : _switches)
        if (strcmp(sw.get, getter) == 0) sw.subscriber = subscriber;
}

Eldbus_Pending *network_power_set(const char *member, bool on)
{
    if (!_proxy || !member) return nullptr;
    for (power_switch &sw : _switches)
        if (strcmp(sw.set, member) == 0)
            return eldbus_proxy_call(_proxy, member, _on_power_set_ret, &sw, -1, "b", on ? EINA_TRUE : EINA_FALSE);
    ERR("Unknown switch %s", member);
    return nullptr;
}

void network_service_left()
{
    _current.reset();
}

void network_shutdown()
{
    _current.reset();
    // With the proxy gone first, the cancelled request's handler leaves
    // the (released) list alone.
    _proxy = nullptr;
    _list_stale = false;
    if (Eldbus_Pending *pending = _list_pending) {
        _list_pending = nullptr;
        eldbus_pending_cancel(pending);
    }
}

Eldbus_Pending *network_connect_wifi(const network_data *network, const char *passphrase)
{
    if (!network || !network->obj_path || !_proxy) return nullptr;
    if (!object_path_valid(network->obj_path)) {
        ERR("Not a D-Bus object path, not connecting.");
        return nullptr;
    }
    if (!passphrase) passphrase = "";
    // libdbus aborts on a string that is not UTF-8; the passphrase is not
    // named in the line.
    if (!utf8_valid(passphrase)) {
        ERR("Wi-Fi passphrase is not UTF-8, not connecting.");
        return nullptr;
    }
    auto path = std::make_unique<std::string>(network->obj_path);
    Eldbus_Pending *pending = eldbus_proxy_call(_proxy, CONNECT_WIFI, _on_connect_wifi_ret, path.get(),
                                                -1, "os", network->obj_path, passphrase);
    // Sent: the reply handler owns the copy now.
    if (pending) path.release();
    return pending;
}

namespace {

void list_apply(const Eldbus_Message *msg, Eldbus_Pending *pending, unsigned long request)
{
    if (dbus_reply_is_error(msg, pending)) return;
    Eldbus_Message_Iter *array = nullptr;
    if (!dbus_msg_signature_is(msg, LIST_SIGNATURE) || !eldbus_message_arguments_get(msg, LIST_SIGNATURE, &array)) {
        ERR("Message content does not match expected \"a(ossssybbbssas)\" signature. (%s)", dbus_msg_signature(msg));
        return;
    }

    auto list = std::make_shared<network_list>();
    Eldbus_Message_Iter *record = nullptr;
    while (eldbus_message_iter_get_and_next(array, 'r', &record)) {
        const char *path = nullptr, *service_state = nullptr, *error = nullptr, *ssid = nullptr;
        const char *tech = nullptr, *ipv4 = nullptr, *ipv6 = nullptr;
        unsigned char strength = 0;
        Eina_Bool favorite = EINA_FALSE, immutable = EINA_FALSE, autoconnect = EINA_FALSE;
        Eldbus_Message_Iter *security = nullptr;
        if (!eldbus_message_iter_arguments_get(record, RECORD_SIGNATURE, &path, &service_state, &error, &ssid,
                                               &tech, &strength, &favorite, &immutable, &autoconnect, &ipv4,
                                               &ipv6, &security)) {
            ERR("Message content does not match expected \"ossssybbbssas\" signature. (%s)",
                dbus_msg_signature(msg));
            break;
        }
        // The last slot is the end marker: the entry takes it, and a new
        // marker follows.
        network_data &entry = list->entries.back();
        entry.obj_path = strdup(path ? path : "");
        if (!entry.obj_path) ERR("Unable to allocate memory.");
        entry.tech = tech_from_text(tech);
        field_copy(entry.ipv4, ipv4);
        field_copy(entry.ipv6, ipv6);
        field_copy(entry.ssid, ssid);
        field_copy(entry.state, service_state);
        field_copy(entry.error, error);
        entry.strength = std::min<unsigned char>(strength, 100);
        entry.favorite = favorite;
        entry.secured = security_secured(security);
        list->entries.push_back(network_data{});
    }

    if (list->count() == 0) return;
    _current = std::move(list);
    if (request) _list_answered = request;
    if (_listener.list_changed) _listener.list_changed(_listener.data, _current->data());
}

}  // namespace

void on_method_get_network_info_ret(void *, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    bool ours = pending && pending == _list_pending;
    if (ours) _list_pending = nullptr;
    else if (!_proxy) return;   // a request cancelled at exit, or a reply after it
    // Only one request of the client's own is out at a time: its reply
    // answers the last one sent. A reply to a request made elsewhere says
    // nothing about when it was asked.
    list_apply(msg, pending, ours ? _list_sent : 0);
    // The list changed while this request was out: once more, for all of
    // the changes since.
    if (ours && _list_stale) {
        _list_stale = false;
        network_list_request();
    }
}

void on_signal_network_info_changed_ret(void *, const Eldbus_Message *msg)
{
    if (dbus_msg_is_error(msg)) return;
    // Whatever the signal carries is not read: it only says that the list
    // changed, and the list itself is asked for again.
    network_list_request();
}

void on_method_is_network_powered_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending)
{
    if (dbus_reply_is_error(msg, pending)) return;
    Eina_Bool on = EINA_FALSE;
    if (!dbus_msg_signature_is(msg, "b") || !eldbus_message_arguments_get(msg, "b", &on)) {
        ERR("Failed to get networking state.");
        return;
    }
    if (_listener.power_changed) _listener.power_changed(_listener.data, data, on);
    // A signal names itself; a reply is named after the getter it answers.
    const char *member = eldbus_message_member_get(msg);
    if (!member && pending) member = eldbus_pending_method_get(pending);
    INF("%s is now %d", member ? member : "", on ? 1 : 0);
}

void on_signal_network_power_changed_ret(void *data, const Eldbus_Message *msg)
{
    on_method_is_network_powered_ret(data, msg, nullptr);
}

}  // namespace orvane
