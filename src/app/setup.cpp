#include "app/setup.h"

#include "app/button_actions.h"
#include "screens/buttons.h"
#include "ui/layouts.h"
#include "screens/network/network_screens.h"
#include "screens/files/file_browser.h"
#include "screens/files/storage_choice.h"
#include "screens/print/print_flow.h"
#include "core/free_queue.h"
#include "core/log.h"
#include "app/bus_watch.h"
#include "app/service_watch.h"
#include "screens/menus/dials.h"
#include "screens/menus/menu_tables.h"
#include "network/network.h"
#include "printer/print_data.h"
#include "printer/printer_events.h"
#include "printer/lifecycle.h"
#include "printer/metadata.h"
#include "printer/printer_client.h"
#include "storage/mounts.h"

namespace orvane {

namespace {

// The proxy of one service, or null after logging the step that failed
// (a null message logs nothing for that step).
Eldbus_Proxy *service_proxy(Eldbus_Connection *conn, service_idx idx, const char *object_failed,
                            const char *proxy_failed)
{
    const service_address &a = orvane_services[idx];
    Eldbus_Object *obj = eldbus_object_get(conn, a.bus, a.path);
    if (!obj) {
        if (object_failed) WRN("%s", object_failed);
        return nullptr;
    }
    Eldbus_Proxy *proxy = eldbus_proxy_get(obj, a.interface);
    if (!proxy) {
        if (proxy_failed) WRN("%s", proxy_failed);
        // No proxy will use this object, so its reference is given back before leaving.
        eldbus_object_unref(obj);
        return nullptr;
    }
    return proxy;
}

// Procedures that have a page of their own, and the record it shows.
constexpr procedure_key progress_bindings[] = {
    PROC_FIRMWARE_UPDATE, PROC_PRINT, PROC_MATERIAL_UNLOAD, PROC_MATERIAL_LOAD,
};

struct binding {
    procedure_key key;
    meta_type type;
    settings_dial_data *record;
};

const binding bindings[] = {
    {PROC_BED_MOVE, PROC_META_SPINNER, &dials[PROC_BED_MOVE]},
    {PROC_BED_HEATUP, PROC_META_SLIDER, &dials[PROC_BED_HEATUP]},
    {PROC_HOTEND_HEATUP_0, PROC_META_SLIDER, &dials[PROC_HOTEND_HEATUP_0]},
    {PROC_HOTEND_HEATUP_1, PROC_META_SLIDER, &dials[PROC_HOTEND_HEATUP_1]},
    {PROC_PRINT_SPEED, PROC_META_SLIDER, &dials[PROC_PRINT_SPEED]},
    {PROC_FAN_SPEED, PROC_META_SLIDER, &dials[PROC_FAN_SPEED]},
    {PROC_FLOW_RATE, PROC_META_SLIDER, &dials[PROC_FLOW_RATE]},
    {PROC_RETRACTION_LENGTH, PROC_META_SLIDER, &dials[PROC_RETRACTION_LENGTH]},
    {PROC_RETRACTION_SPEED, PROC_META_SLIDER, &dials[PROC_RETRACTION_SPEED]},
    {PROC_RETRACTION_ZHOP, PROC_META_SLIDER, &dials[PROC_RETRACTION_ZHOP]},
    {PROC_MATERIAL_MOVE_0, PROC_META_SPINNER, &dials[PROC_MATERIAL_MOVE_0]},
    {PROC_MATERIAL_MOVE_1, PROC_META_SPINNER, &dials[PROC_MATERIAL_MOVE_1]},
    {PROC_JERK_XY, PROC_META_SLIDER, &dials[PROC_JERK_XY]},
    {PROC_JERK_Z, PROC_META_SLIDER, &dials[PROC_JERK_Z]},
    {PROC_CURRENT_XY, PROC_META_SLIDER, &dials[PROC_CURRENT_XY]},
    {PROC_CURRENT_Z, PROC_META_SLIDER, &dials[PROC_CURRENT_Z]},
    {PROC_CURRENT_E, PROC_META_SLIDER, &dials[PROC_CURRENT_E]},
};

// Binds every button's action, with the state as its data, and binds each procedure
// that has a page of its own to its record.
void wiring(orvane_data *state)
{
    button_actions_bind(state);
    orvane_layouts_return_set(&but_return);
    file_browser_list_source_register();
    network_screens_list_source_register();
    for (procedure_key key : progress_bindings)
        procedure_meta_set(&state->procedures[key], &progressbars[key]);
    for (const binding &b : bindings)
        procedure_meta_set(&state->procedures[b.key], b.type, b.record);
    procedure_meta_getall();
}

void _bus_connect_cb(void *data)
{
    orvane_setup(static_cast<orvane_data *>(data));
}

void _bus_release_cb(void *data)
{
    orvane_bus_release(static_cast<orvane_data *>(data));
}

}  // namespace

bool orvane_dbus_init(orvane_data *state)
{
    Eldbus_Connection *conn = bus_watch_connect();
    state->dbus.conn = conn;
    if (!conn) {
        CRI("Could not get system dbus.");
        return false;
    }
    Eldbus_Proxy *manager = service_proxy(conn, SERVICE_SYSTEMD,
                                          "Could not get org.freedesktop.systemd1 object.",
                                          "Could not get dbus systemd-manager proxy.");
    if (!manager) return false;
    state->dbus.proxy[LED] = service_proxy(conn, SERVICE_LED, nullptr, "Could not get dbus led proxy.");
    if (!state->dbus.proxy[LED]) return false;
    state->dbus.proxy[PRINTER] = service_proxy(conn, SERVICE_PRINTER,
                                               "Could not get nl.quorvel.printer object.",
                                               "Could not get dbus printer proxy.");
    if (!state->dbus.proxy[PRINTER]) return false;
    state->dbus.proxy[NETWORK] = service_proxy(conn, SERVICE_NETWORK,
                                               "Could not get nl.quorvel.network object.",
                                               "Could not get dbus network proxy.");
    if (!state->dbus.proxy[NETWORK]) return false;

    mounts_init(conn, &state->mounts);
    mounts_start(manager);
    return true;
}

int _dbus_members_map(Eldbus_Proxy *proxy, menu_entry_def *entry)
{
    int rows = 0;
    for (menu_entry_def *row = entry; row && row->label; row++, rows++) {
        if (!proxy) continue;  // the bus library would refuse each one
        if (row->dbus.signal && row->dbus.sig_cb)
            eldbus_proxy_signal_handler_add(proxy, row->dbus.signal, row->dbus.sig_cb, &row->item);
        // The client asks the getter (at start and after a restart).
        if (row->dbus.get && row->dbus.get_cb) network_power_follow(row->dbus.get, &row->item);
    }
    return rows;
}

void orvane_setup(orvane_data *state)
{
    free_queue_bound();
    // The screens follow what the clients report.
    printer_listener printer = print_flow_listener(state);
    printer_listener_set(&printer);
    network_listener network_rows = network_screens_listener(state);
    network_listener_set(&network_rows);
    mounts_listener media{storage_choice_media_changed, state};
    mounts_listener_set(&media);

    if (!orvane_dbus_init(state)) CRI("Harrow D-Bus initialization failed!");

    Eldbus_Proxy *printer_proxy = state->dbus.proxy[PRINTER];
    Eldbus_Proxy *network = state->dbus.proxy[NETWORK];

    network_init(network);
    _dbus_members_map(network, menu_settings_network.entry);
    network_start();
    state->procedures = printer_client_start(printer_proxy);

    wiring(state);
    // A restarted printer or network service is asked again; a lost bus is
    // tried again until it answers.
    service_watch_start(state);
    bus_watch_start(state->dbus.conn, bus_watch_listener{_bus_connect_cb, _bus_release_cb, state});
}

void orvane_bus_release(orvane_data *state)
{
    service_watch_stop();
    // The pages following the printer's procedures learn that nothing
    // reaches it now (at shutdown nobody listens any more).
    if (state->dbus.proxy[PRINTER]) printer_service_gone();
    mounts_shutdown();
    network_shutdown();
    procedures_shutdown();
    for (Eldbus_Proxy *&proxy : state->dbus.proxy) proxy = nullptr;
    if (state->dbus.conn) eldbus_connection_unref(state->dbus.conn);
    state->dbus.conn = nullptr;
}

void orvane_shutdown(orvane_data *state)
{
    // The chosen job goes first: its progress record hangs on the
    // procedure table.
    orvane_print_data_clear(&state->print);
    bus_watch_stop();
    printer_listener_set(nullptr);
    network_listener_set(nullptr);
    mounts_listener_set(nullptr);
    orvane_bus_release(state);
}

}  // namespace orvane
