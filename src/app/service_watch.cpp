#include "app/service_watch.h"

#include "core/log.h"
#include "app/setup.h"
#include "screens/menus/menu_tables.h"
#include "network/network.h"
#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "printer/printer_errors.h"

namespace orvane {

namespace {

// What the watch was added with, to remove exactly that.
struct watch {
    Eldbus_Connection *conn = nullptr;
    orvane_data *state = nullptr;
    const char *printer = nullptr;   // the names watched, or null
    const char *network = nullptr;
};
watch _watch;

// Tells whether the change is a name that now has an owner again; logs a
// name left without one.
bool owner_arrived(const char *bus, const char *old_id, const char *new_id)
{
    if (!new_id || !*new_id) {
        WRN("Service %s left the bus", bus ? bus : "");
        return false;
    }
    INF("Service %s is now %s (was %s)", bus ? bus : "", new_id, old_id && *old_id ? old_id : "none");
    return true;
}

void _on_printer_owner_changed(void *data, const char *bus, const char *old_id, const char *new_id)
{
    if (owner_arrived(bus, old_id, new_id)) printer_state_request(static_cast<orvane_data *>(data));
}

void _on_network_owner_changed(void *data, const char *bus, const char *old_id, const char *new_id)
{
    if (owner_arrived(bus, old_id, new_id)) network_state_request(static_cast<orvane_data *>(data));
}

}  // namespace

void printer_state_request(orvane_data *state)
{
    Eldbus_Proxy *printer = state ? state->dbus.proxy[PRINTER] : nullptr;
    if (!printer) return;
    eldbus_proxy_call(printer, "getError", _on_get_error_ret, state, -1, "");
    eldbus_proxy_call(printer, "getAvailableProcedures", _on_get_available_procedures_ret, state, -1, "");
    eldbus_proxy_call(printer, "getActiveProcedures", _on_get_active_procedures_ret, state, -1, "");
    // The bound procedures, the print among them.
    procedure_meta_getall();
}

void network_state_request(orvane_data *state)
{
    Eldbus_Proxy *network = state ? state->dbus.proxy[NETWORK] : nullptr;
    if (!network) return;
    for (menu_entry_def *row = menu_settings_network.entry; row && row->label; row++)
        if (row->dbus.get && row->dbus.get_cb)
            eldbus_proxy_call(network, row->dbus.get, row->dbus.get_cb, &row->item, -1, "");
    network_list_request();
}

void service_watch_start(orvane_data *state)
{
    service_watch_stop();
    if (!state || !state->dbus.conn) return;
    _watch.conn = state->dbus.conn;
    _watch.state = state;
    // Only a change after start-up: start-up itself asked already.
    const char *printer = orvane_services[SERVICE_PRINTER].bus;
    const char *network = orvane_services[SERVICE_NETWORK].bus;
    if (state->dbus.proxy[PRINTER] && printer) {
        eldbus_name_owner_changed_callback_add(_watch.conn, printer, _on_printer_owner_changed, state,
                                               EINA_FALSE);
        _watch.printer = printer;
    }
    if (state->dbus.proxy[NETWORK] && network) {
        eldbus_name_owner_changed_callback_add(_watch.conn, network, _on_network_owner_changed, state,
                                               EINA_FALSE);
        _watch.network = network;
    }
}

void service_watch_stop()
{
    if (_watch.conn) {
        if (_watch.printer)
            eldbus_name_owner_changed_callback_del(_watch.conn, _watch.printer, _on_printer_owner_changed,
                                                   _watch.state);
        if (_watch.network)
            eldbus_name_owner_changed_callback_del(_watch.conn, _watch.network, _on_network_owner_changed,
                                                   _watch.state);
    }
    _watch = watch{};
}

}  // namespace orvane
