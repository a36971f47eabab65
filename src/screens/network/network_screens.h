// The pages behind the NETWORK menu.
#pragma once

#include <string>

#include <Elementary.h>

#include "screens/screen_context.h"
#include "network/network.h"
#include "screens/menu_def.h"

namespace orvane {

// The data of one Wi-Fi row: the callback data of _cb_select_wifi.
struct _wifilist_data {
    screen_context *orvane;
    const network_data *network;   // an entry of the array the page was built from
};

void _set_ethernet_power_cb(void *data, Evas_Object *obj, void *event_info);
void _set_wifi_power_cb(void *data, Evas_Object *obj, void *event_info);
void _set_hotspot_power_cb(void *data, Evas_Object *obj, void *event_info);
void _but_network_info_cb(void *data, Evas_Object *obj, void *event_info);
void _network_wifi_manage_cb(void *data, Evas_Object *obj, void *event_info);
void _cb_select_wifi(void *data, Evas_Object *obj, void *event_info);
// The information text of networks (markup): one line per service that
// has an address; empty without a list.
std::string parse_networks_for_display(const network_data *networks);

}  // namespace orvane

namespace orvane {

// The list of a Wi-Fi list page (the LIST_WIFI source of the list builder):
// "Return", then one row per Wi-Fi entry of the current network list, in
// its order; the page keeps that array alive and one record per entry.
Evas_Object *network_wifi_list_add(screen_context *state, Evas_Object *parent);
// Makes the list builder take LIST_WIFI rows from here (once, at start-up).
void network_screens_list_source_register();
// The same list from networks, an array ended by an entry whose obj_path is
// null: the client's own array is held by the page, any other must outlive
// the list.
Evas_Object *network_wifi_list_of(screen_context *state, Evas_Object *parent, const network_data *networks);
// Builds the Wi-Fi list page description.
menu_def *menu_wifi_list(screen_context *state);

// The connect page for the network at obj_path (null: nothing is sent and
// the page says the connect failed): pushed, then "connectWifiNetwork" is
// sent with passphrase. It follows the service's state for that network
// and gives up after 30 s. password_item: the passphrase page below it, or
// null; "Ok" passes over it once the network is joined.
void wifi_connect_page_open(screen_context *state, const char *obj_path, const char *ssid, const char *passphrase,
                            Elm_Object_Item *password_item);
// How long the connect pages pushed on navi wait for an outcome (30 s
// unless set; tests shorten it).
void wifi_connect_timeout_set(Evas_Object *navi, double seconds);

// The network client's listener: the switch rows follow the power states,
// the Wi-Fi list and connect pages on state's naviframe the list and the
// connect replies, and a refused switch is told there.
network_listener network_screens_listener(screen_context *state);

}  // namespace orvane
