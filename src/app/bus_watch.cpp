#include "app/bus_watch.h"

#include <Ecore.h>
#include <Eldbus.h>

#include "core/log.h"

namespace orvane {

namespace {

struct watch {
    bus_watch_listener listener{};
    Eldbus_Connection *conn = nullptr;   // the connection watched
    Ecore_Job *release = nullptr;
    Ecore_Timer *retry = nullptr;
    double delay = 0;
    // Whether the services' side is still set up (start-up ran without a
    // bus); a lost connection releases it at once.
    bool set_up_without_bus = false;
};
watch _watch;

// The bus library logs every refused connection as an error, and its
// safety checks once more; the program logs the failure itself, once.
Eldbus_Connection *quiet_connect(Eldbus_Connection *(*connect)(Eldbus_Connection_Type))
{
    int bus_level = eina_log_domain_level_get("eldbus");
    int safety_level = eina_log_domain_level_get("eina_safety");
    eina_log_domain_level_set("eldbus", EINA_LOG_LEVEL_CRITICAL);
    eina_log_domain_level_set("eina_safety", EINA_LOG_LEVEL_CRITICAL);
    Eldbus_Connection *conn = connect(ELDBUS_CONNECTION_TYPE_SYSTEM);
    eina_log_domain_level_set("eldbus", bus_level);
    eina_log_domain_level_set("eina_safety", safety_level);
    return conn;
}

// Whether the bus answers: a private connection of its own, made and let
// go.
bool bus_answers()
{
    Eldbus_Connection *probe = quiet_connect(eldbus_private_connection_get);
    if (!probe) return false;
    eldbus_connection_unref(probe);
    return true;
}

Eina_Bool _timer_bus_retry_cb(void *)
{
    _watch.retry = nullptr;
    const bus_watch_listener listener = _watch.listener;
    if (!listener.connect) return ECORE_CALLBACK_CANCEL;
    if (!bus_answers()) {
        _watch.delay = _watch.delay * 2 < BUS_RETRY_MAX ? _watch.delay * 2 : BUS_RETRY_MAX;
        DBG("System bus still unreachable; next try in %.1f s", _watch.delay);
        _watch.retry = ecore_timer_add(_watch.delay, _timer_bus_retry_cb, nullptr);
        return ECORE_CALLBACK_CANCEL;
    }
    _watch.delay = 0;
    if (_watch.set_up_without_bus) {
        INF("System bus reached; connecting the services");
        // What start-up set up without a bus goes before it is set up again.
        _watch.set_up_without_bus = false;
        if (listener.release) listener.release(listener.data);
    } else {
        INF("System bus is back; connecting the services again");
    }
    // Start-up's connection phase; it watches the new connection.
    listener.connect(listener.data);
    return ECORE_CALLBACK_CANCEL;
}

// After the dispatch that told of the loss: the bus library is still
// walking that connection's handlers then.
void _job_bus_release_cb(void *)
{
    _watch.release = nullptr;
    const bus_watch_listener listener = _watch.listener;
    if (!listener.connect) return;
    if (listener.release) listener.release(listener.data);
    _watch.conn = nullptr;
    _watch.delay = BUS_RETRY_FIRST;
    _watch.retry = ecore_timer_add(_watch.delay, _timer_bus_retry_cb, nullptr);
}

void _on_bus_disconnected(void *, Eldbus_Connection *conn, void *)
{
    if (conn != _watch.conn || _watch.release) return;
    ERR("Lost the system bus; trying to reach it again in the background");
    _watch.release = ecore_job_add(_job_bus_release_cb, nullptr);
}

}  // namespace

Eldbus_Connection *bus_watch_connect()
{
    return quiet_connect(eldbus_connection_get);
}

void bus_watch_start(Eldbus_Connection *conn, const bus_watch_listener &listener)
{
    if (_watch.conn)
        eldbus_connection_event_callback_del(_watch.conn, ELDBUS_CONNECTION_EVENT_DISCONNECTED,
                                             _on_bus_disconnected, nullptr);
    _watch.listener = listener;
    _watch.conn = conn;
    if (_watch.conn) {
        eldbus_connection_event_callback_add(_watch.conn, ELDBUS_CONNECTION_EVENT_DISCONNECTED,
                                             _on_bus_disconnected, nullptr);
        return;
    }
    if (!listener.connect || _watch.retry) return;
    // No bus at start-up (or not yet again): the screens run without the
    // services until it answers.
    _watch.set_up_without_bus = true;
    _watch.delay = BUS_RETRY_FIRST;
    _watch.retry = ecore_timer_add(_watch.delay, _timer_bus_retry_cb, nullptr);
}

void bus_watch_stop()
{
    if (_watch.conn)
        eldbus_connection_event_callback_del(_watch.conn, ELDBUS_CONNECTION_EVENT_DISCONNECTED,
                                             _on_bus_disconnected, nullptr);
    if (_watch.release) ecore_job_del(_watch.release);
    if (_watch.retry) ecore_timer_del(_watch.retry);
    _watch = watch{};
}

double bus_watch_retry_delay()
{
    return _watch.retry ? _watch.delay : 0;
}

}  // namespace orvane
