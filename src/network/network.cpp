#include "network/network.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/dbus_util.h"
#include "core/log.h"
#include "core/markup.h"

namespace orvane {

namespace {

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

// The slots an array of count entries and its end marker has: the array
// doubles, so a reply of n records costs O(n) copies, not O(n²).
size_t list_slots(size_t count)
{
    return count ? std::max<size_t>(8, std::bit_ceil(count + 1)) : 0;
}

// Makes room for one more entry and the end marker; false (and the list
// untouched) when the array cannot grow. Slots past the last entry are
// zero: the end marker.
bool list_grow(network_list &list)
{
    size_t have = list_slots(list.count), need = list_slots(list.count + 1);
    if (need <= have) return true;
    void *grown = realloc(list.entries, need * sizeof(network_data));
    if (!grown) return false;
    list.entries = static_cast<network_data *>(grown);
    memset(&list.entries[have], 0, (need - have) * sizeof(network_data));
    return true;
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

// The reply to "connectWifiNetwork" (data: a copy of the service's path):
// logged as every boolean reply is, then told to the listener. A body is
// read once only (a second read finds its iterator at the end).
void _on_connect_wifi_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *)
{
    char *path = static_cast<char *>(data);
    Eina_Bool accepted = EINA_FALSE;
    if (!dbus_msg_is_error(msg)) {
        if (!dbus_msg_signature_is(msg, "b") || !eldbus_message_arguments_get(msg, "b", &accepted)) {
            ERR("Signature mismatch, \"b\".");
            accepted = EINA_FALSE;
        } else if (accepted) {
            INF("Ran %s successfully.", "connectWifiNetwork");
        } else {
            WRN("%s failed to run.", "connectWifiNetwork");
        }
    }
    if (_listener.connect_replied) _listener.connect_replied(_listener.data, path, accepted);
    free(path);
}

}  // namespace

network_list::network_list()
{
    _alive++;
}

network_list::~network_list()
{
    for (size_t i = 0; i < count; i++) free(entries[i].obj_path);
    free(entries);
    _alive--;
}

std::shared_ptr<const network_list> network_list_ref(const network_data *networks)
{
    if (!networks || !_current || networks != _current->entries) return nullptr;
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
    _list_pending = eldbus_proxy_call(_proxy, "getNetworkServicesInfo", on_method_get_network_info_ret, nullptr,
                                      -1, "b", EINA_TRUE);
    if (_list_pending) _list_sent++;
}

void network_start()
{
    if (!_proxy) return;
    network_list_request();
    eldbus_proxy_signal_handler_add(_proxy, "networkServiceInfoChanged", on_signal_network_info_changed_ret,
                                    nullptr);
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
    return _current ? _current->entries : nullptr;
}

namespace {

// Each switch: its setter, its getter and whom the getter's replies are for.
struct power_switch {
    const char *set;
    const char *get;
    void *subscriber;
};
power_switch _switches[] = {
    {"setEthernetPower", "isEthernetPowered", nullptr},
    {"setWifiPower", "isWifiPowered", nullptr},
    {"setHotspotEnabled", "isHotspotEnabled", nullptr},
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
    char *path = strdup(network->obj_path);
    if (!path) {
        ERR("Unable to allocate memory.");
        return nullptr;
    }
    Eldbus_Pending *pending = eldbus_proxy_call(_proxy, "connectWifiNetwork", _on_connect_wifi_ret, path, -1,
                                                "os", network->obj_path, passphrase);
    if (!pending) free(path);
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
        if (!list_grow(*list)) {
            // The records read so far stay, still terminated.
            ERR("Unable to allocate memory.");
            break;
        }
        network_data &entry = list->entries[list->count];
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
        list->count++;
    }

    if (list->count == 0) return;
    // The entry after the last is already zeroed: the end marker.
    _current = std::move(list);
    if (request) _list_answered = request;
    if (_listener.list_changed) _listener.list_changed(_listener.data, _current->entries);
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
