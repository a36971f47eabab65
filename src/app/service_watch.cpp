#include "app/service_watch.h"

#include <cstring>

#include "core/dbus_util.h"
#include "core/log.h"
#include "app/services.h"
#include "screens/menus/menu_tables.h"
#include "network/network.h"
#include "printer/lifecycle.h"
#include "printer/printer_client.h"
#include "storage/mounts.h"

namespace orvane {

namespace {

// A service just started may own its name before it has registered its
// object: such a call is answered with an unknown method, interface or
// object. The service is then asked again, four times, each wait twice the
// one before (0.5, 1, 2 and 4 s by default).
constexpr unsigned NOT_READY_TRIES = 4;

// One followed service: its name, what start-up asked it for, and the
// retry after a not-ready answer.
struct watched {
    service_idx idx;
    void (*request)(orvane_data *state);
    void (*gone)();               // the name lost its owner; null: nothing to do
    const char *bus = nullptr;    // the name watched, or null
    Ecore_Timer *retry = nullptr;
    unsigned tries = 0;           // retries since the name got its owner
};

void systemd_state_request(orvane_data *)
{
    mounts_relist();
}

struct watch {
    Eldbus_Connection *conn = nullptr;
    orvane_data *state = nullptr;
    watched services[3] = {
        {SERVICE_PRINTER, printer_state_request, printer_service_gone},
        // No address is shown for a network service that is gone.
        {SERVICE_NETWORK, network_state_request, network_service_left},
        {SERVICE_SYSTEMD, systemd_state_request, nullptr},
    };
};
watch _watch;

// Whether start-up reached the service (made its proxy).
bool service_reached(service_idx idx, const orvane_data *state)
{
    switch (idx) {
    case SERVICE_PRINTER: return state->dbus.proxy[PRINTER] != nullptr;
    case SERVICE_NETWORK: return state->dbus.proxy[NETWORK] != nullptr;
    case SERVICE_SYSTEMD: return mounts_started();
    default: return false;
    }
}

void retry_cancel(watched &w)
{
    if (w.retry) ecore_timer_del(w.retry);
    w.retry = nullptr;
}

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

void _on_owner_changed(void *data, const char *bus, const char *old_id, const char *new_id)
{
    auto *w = static_cast<watched *>(data);
    // A new owner starts with every try of its own, and is asked at once.
    retry_cancel(*w);
    w->tries = 0;
    if (owner_arrived(bus, old_id, new_id)) w->request(_watch.state);
    else if (w->gone) w->gone();
}

Eina_Bool _timer_retry_cb(void *data)
{
    auto *w = static_cast<watched *>(data);
    w->retry = nullptr;
    w->request(_watch.state);
    return ECORE_CALLBACK_CANCEL;
}

void _on_not_ready(void *, const char *bus)
{
    for (watched &w : _watch.services) {
        if (!w.bus || strcmp(w.bus, bus) != 0) continue;
        if (w.retry) return;   // one retry asks for everything
        if (w.tries >= NOT_READY_TRIES) {
            WRN("Service %s still not ready, not asking again", bus);
            return;
        }
        double first = _watch.state ? _watch.state->not_ready_first_delay : SERVICE_NOT_READY_FIRST_DELAY;
        double delay = first * static_cast<double>(1u << w.tries);
        w.tries++;
        INF("Service %s not ready, asking again in %.1f s", bus, delay);
        w.retry = ecore_timer_add(delay, _timer_retry_cb, &w);
        return;
    }
}

}  // namespace

void printer_state_request(orvane_data *state)
{
    printer_request_state(state ? state->dbus.proxy[PRINTER] : nullptr);
}

void network_state_request(orvane_data *state)
{
    if (!state || !state->dbus.proxy[NETWORK]) return;
    network_request_state();
}

void service_watch_not_ready_delay_set(orvane_data *state, double seconds)
{
    if (state) state->not_ready_first_delay = seconds > 0 ? seconds : SERVICE_NOT_READY_FIRST_DELAY;
}

void service_watch_start(orvane_data *state)
{
    service_watch_stop();
    if (!state || !state->dbus.conn) return;
    _watch.conn = state->dbus.conn;
    _watch.state = state;
    // Only a change after start-up: start-up itself asked already. A
    // service without a proxy (systemd: mount tracking's) is not followed.
    for (watched &w : _watch.services) {
        const char *bus = orvane_services[w.idx].bus;
        if (!bus || !service_reached(w.idx, state)) continue;
        eldbus_name_owner_changed_callback_add(_watch.conn, bus, _on_owner_changed, &w, EINA_FALSE);
        w.bus = bus;
    }
    dbus_not_ready_observer_set(_on_not_ready, nullptr);
}

void service_watch_stop()
{
    dbus_not_ready_observer_set(nullptr, nullptr);
    for (watched &w : _watch.services) {
        retry_cancel(w);
        if (_watch.conn && w.bus) eldbus_name_owner_changed_callback_del(_watch.conn, w.bus, _on_owner_changed, &w);
        w.bus = nullptr;
        w.tries = 0;
    }
    _watch.conn = nullptr;
    _watch.state = nullptr;
}

}  // namespace orvane
