// The network state client: the network list and the three switches.
#pragma once

#include <memory>
#include <vector>

#include <Eldbus.h>

#include "network/network_data.h"

namespace orvane {

// One of the network service's switches: the members that set it, ask for
// it and tell that it changed.
struct network_switch_members {
    const char *set;
    const char *get;
    const char *changed;
};
inline constexpr network_switch_members NETWORK_ETHERNET{"setEthernetPower", "isEthernetPowered",
                                                         "EthernetPowerChanged"};
inline constexpr network_switch_members NETWORK_WIFI{"setWifiPower", "isWifiPowered", "WifiPowerChanged"};
inline constexpr network_switch_members NETWORK_HOTSPOT{"setHotspotEnabled", "isHotspotEnabled",
                                                        "HotspotEnabledChanged"};

// How the client reports what the network service told it.
struct network_listener {
    // A list reply replaced the current list (networks: its first entry).
    void (*list_changed)(void *data, const network_data *networks);
    // A switch's state came, as a getter's reply or a signal; subscriber is
    // the data the getter or the subscription was made with.
    void (*power_changed)(void *data, void *subscriber, bool on);
    void *data;
    // The service answered a connect request for the service at obj_path:
    // accepted is false for a refusal or an error reply. Whether the
    // network came up is told by the states of later lists.
    void (*connect_replied)(void *data, const char *obj_path, bool accepted);
    // The service refused a switch (member: the setter's name; reason: its
    // error text, or null). The switch's state is asked for again.
    void (*power_refused)(void *data, const char *member, const char *reason);
};

// Sets the listener (copied; null: nobody listens).
void network_listener_set(const network_listener *listener);

// Keeps the proxy (the client's for the whole run).
void network_init(Eldbus_Proxy *proxy);
// Asks for the service's state and follows the signal that says the list
// changed.
void network_start();
// Asks for the service's state: each switch (its replies go to the switch's
// subscriber) and the network list. At start-up and when a new owner of
// the service's name comes.
void network_request_state();
// Asks for the network list: at once when no request is out, otherwise
// once more after the reply of the one that is.
void network_list_request();
// The numbers of the client's list requests: how many it has sent, and
// the one whose answer is the current list (0: none of them). A list that
// answers a request sent after some other request of the same connection
// shows the service as it was after that request reached it.
unsigned long network_list_sent();
unsigned long network_list_answered();
// The current list: entries ended by one whose obj_path is null; null
// before the first non-empty reply.
const network_data *network_current();
// Switches Ethernet, Wi-Fi or the hotspot (member: the setter's name). A
// refusal is reported and the switch's getter asked again, so the state
// shown is the service's.
Eldbus_Pending *network_power_set(const char *member, bool on);
// The service left the bus: its list is no longer true, so it is dropped
// (pages holding a reference keep their array); the next owner's list
// replaces it.
void network_service_left();
// The subscriber whose state the getter's replies report (the data a
// refused switch's getter is asked again with).
void network_power_follow(const char *getter, void *subscriber);
// Releases every network list at exit. The application state's networks
// pointer must not be read afterwards (its owner clears it).
void network_shutdown();
// Asks the service to join network with passphrase ("" for an open
// network); null when nothing was sent. The passphrase goes onto the bus
// only: it is never logged.
Eldbus_Pending *network_connect_wifi(const network_data *network, const char *passphrase = "");
void on_method_get_network_info_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_info_changed_ret(void *data, const Eldbus_Message *msg);
void on_method_is_network_powered_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_power_changed_ret(void *data, const Eldbus_Message *msg);

// One network array as a list reply made it: entries ended by an entry
// whose obj_path is null. Each reply replaces the current array; a page
// whose widgets point into an array holds a reference to it, and the array
// is released when the last reference goes.
struct network_list {
    std::vector<network_data> entries;   // the entries, then the end marker; obj_path strings owned here
    network_list();
    // The first entry (the array a page's rows point into).
    const network_data *data() const;
    // Entries filled, the end marker not counted.
    size_t count() const;
    network_list(const network_list &) = delete;
    network_list &operator=(const network_list &) = delete;
    ~network_list();
};

// A reference to the array networks points into, when it is the current
// array of this client; null for an array the client does not own.
std::shared_ptr<const network_list> network_list_ref(const network_data *networks);

// How many arrays are still allocated (the current one and those held by
// open pages).
size_t network_list_alive();

}  // namespace orvane
