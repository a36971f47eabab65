/*
 * Supplies interface callbacks that do nothing when called and builders that hand back null. No
 * argument is read and no state changes here, so callers of parse_networks_for_display and
 * menu_wifi_list must accept a null result.
 */
#include "network/network_screens.h"

namespace orvane {

void _set_ethernet_power_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _set_wifi_power_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _set_hotspot_power_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _but_network_info_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _network_wifi_manage_cb(void *data, Evas_Object *obj, void *event_info)
{
    
}

void _cb_select_wifi(void *data, Evas_Object *obj, void *event_info)
{
    
}

char * parse_networks_for_display(const network_data *networks)
{
    return nullptr;
}

void network_wifi_rows_add(orvane_data *state, Evas_Object *list)
{
    
}

menu_def * menu_wifi_list(orvane_data *state)
{
    return nullptr;
}

}  // namespace orvane
