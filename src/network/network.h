// The network state client: the network list and the three switches.
#pragma once

#include <Eldbus.h>

#include "network/network_data.h"

namespace orvane {

void network_init(Eldbus_Proxy *proxy);
// Releases every network list at exit.
void network_shutdown();
Eldbus_Pending *network_connect_wifi(const network_data *network);
void on_method_get_network_info_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_info_changed_ret(void *data, const Eldbus_Message *msg);
void on_method_is_network_powered_ret(void *data, const Eldbus_Message *msg, Eldbus_Pending *pending);
void on_signal_network_power_changed_ret(void *data, const Eldbus_Message *msg);

}  // namespace orvane
