// The network state client: the network list and the three switches.
#pragma once

#include <memory>

#include <Eldbus.h>

#include "network/network_data.h"

namespace orvane {

void network_init(Eldbus_Proxy *proxy);
// Releases every network list at exit. The application state's networks
// pointer must not be read afterwards (its owner clears it).
void network_shutdown();
Eldbus_Pending *network_connect_wifi(const network_data *network);
void on_method_get_network_info_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_info_changed_ret(void *data, const Eldbus_Message *msg);
void on_method_is_network_powered_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_power_changed_ret(void *data, const Eldbus_Message *msg);

// One network array as a list reply made it: entries ended by an entry
// whose obj_path is null. Each reply replaces the current array; a page
// whose widgets point into an array holds a reference to it, and the array
// is released when the last reference goes.
struct network_list {
    network_data *entries = nullptr;
    size_t count = 0;   // entries filled, the end marker not counted
    network_list();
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
