/*
 * Answers the program's D-Bus traffic from a libdbus server that keeps one connection, with all
 * state in B. helper_run serves that connection until Hello is answered, then sets registered and
 * ends. peer_bus_conn joins the thread, and from then on the connection belongs to the calling
 * thread. peer_bus_pump passes each incoming message to handle, which separates replies, calls to
 * the bus itself and calls to services; the last go to on_call.
 */
#include "peer_bus.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>
#include <vector>

namespace orvane::fuzz {

namespace {

// Handed out in the Hello reply and used as the destination of pings. next_unique starts at 2, so
// peer_bus_unique_name never repeats this name.
constexpr const char *CLIENT_NAME = ":1.1";

struct bus {
    DBusServer *server = nullptr;
    DBusConnection *conn = nullptr;   // the server end of the program's connection
    std::vector<DBusWatch *> watches;
    peer_name *names = nullptr;
    size_t count = 0;
    call_handler on_call;
    std::thread helper;
    // Atomic because the main thread polls it while the helper still runs; conn is handed over by
    // the join that follows.
    std::atomic<bool> registered{false};
    bool joined = false;
    // Holds the highest serial seen, not simply the latest.
    uint32_t pong = 0;   // reply serial of the last ping answered
    size_t calls = 0;
    size_t received = 0;
    unsigned next_unique = 2;
};

bus B;

dbus_bool_t watch_add(DBusWatch *watch, void *)
{
    B.watches.push_back(watch);
    // FALSE would tell libdbus that memory ran out.
    return TRUE;
}

void watch_remove(DBusWatch *watch, void *)
{
    for (auto it = B.watches.begin(); it != B.watches.end(); ++it)
        if (*it == watch) {
            B.watches.erase(it);
            return;
        }
}

void new_connection(DBusServer *, DBusConnection *conn, void *)
{
    // libdbus drops a new connection on which the callback takes no reference, so returning early
    // is what turns it away.
    if (B.conn) return;   // only the program's connection is let in
    B.conn = dbus_connection_ref(conn);
}

// Uses up the caller's reference: the send takes its own, and the unref gives up the one passed
// in. The sender is filled in by hand because no daemon is there to stamp it.
void send_from(DBusMessage *msg, const char *sender)
{
    dbus_message_set_sender(msg, sender);
    dbus_connection_send(B.conn, msg, nullptr);
    dbus_message_unref(msg);
}

void reply_error(DBusMessage *call, const char *name, const char *text)
{
    if (dbus_message_get_no_reply(call)) return;
    send_from(dbus_message_new_error(call, name, text), DBUS_SERVICE_DBUS);
}

// Accepts a well-known name or the unique name of its owner; the first entry that matches wins.
// The entry returned may have no owner, so callers test that separately.
peer_name *find_name(const char *name)
{
    for (size_t i = 0; i < B.count; i++)
        if (strcmp(B.names[i].name, name) == 0 || (!B.names[i].owner.empty() && B.names[i].owner == name))
            return &B.names[i];
    return nullptr;
}

// The bus daemon's own methods, as far as a client library asks for them.
void bus_method(DBusMessage *call)
{
    const char *member = dbus_message_get_member(call);
    member = member ? member : "";
    DBusMessage *reply = nullptr;
    if (strcmp(member, "Hello") == 0) {
        reply = dbus_message_new_method_return(call);
        const char *name = CLIENT_NAME;
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    } else if (strcmp(member, "AddMatch") == 0 || strcmp(member, "RemoveMatch") == 0 ||
               dbus_message_is_method_call(call, DBUS_INTERFACE_PEER, "Ping")) {
        // Match rules are acknowledged but not stored: signals go to the one connection whatever
        // it subscribed to.
        reply = dbus_message_new_method_return(call);
    } else if (strcmp(member, "GetNameOwner") == 0 || strcmp(member, "NameHasOwner") == 0) {
        const char *name = nullptr;
        if (!dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) {
            reply_error(call, DBUS_ERROR_INVALID_ARGS, "one name");
            return;
        }
        peer_name *known = find_name(name);
        bool owned = known && !known->owner.empty();
        // Both members share this branch and the first letter tells them apart. For a name without
        // owner, NameHasOwner answers false while GetNameOwner answers with an error.
        if (member[0] == 'N') {
            reply = dbus_message_new_method_return(call);
            // libdbus reads a full dbus_bool_t through the pointer, so the address of a one-byte
            // bool would not do.
            dbus_bool_t has = owned;
            dbus_message_append_args(reply, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID);
        } else if (!owned) {
            reply_error(call, DBUS_ERROR_NAME_HAS_NO_OWNER, "no owner");
            return;
        } else {
            reply = dbus_message_new_method_return(call);
            const char *owner = known->owner.c_str();
            dbus_message_append_args(reply, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID);
        }
    } else {
        reply_error(call, DBUS_ERROR_UNKNOWN_METHOD, member);
        return;
    }
    // The reply has already been built by now, so a call that wants none still has to release it.
    if (dbus_message_get_no_reply(call)) {
        dbus_message_unref(reply);
        return;
    }
    send_from(reply, DBUS_SERVICE_DBUS);
}

// Only borrows msg; the caller releases it. Signals are counted in received and otherwise ignored.
void handle(DBusMessage *msg)
{
    B.received++;
    int type = dbus_message_get_type(msg);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
        // Error replies count too, since they also show that the program got that far. A reply to
        // serial 5 arriving after one to serial 7 leaves pong at 7.
        B.pong = std::max(B.pong, dbus_message_get_reply_serial(msg));
        return;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    const char *dest = dbus_message_get_destination(msg);
    if (!dest || strcmp(dest, DBUS_SERVICE_DBUS) == 0) {
        bus_method(msg);
        return;
    }
    // Counted before the lookup, so calls to services without an owner are included.
    B.calls++;
    peer_name *service = find_name(dest);
    if (!service || service->owner.empty()) {
        reply_error(msg, DBUS_ERROR_SERVICE_UNKNOWN, dest);
        return;
    }
    B.on_call(msg, service);
}

// Lets the program's connection in and answers its Hello, while the
// program's thread waits for that answer inside the client library.
void helper_run()
{
    // With 600 rounds of up to 50 ms each, the wait for a connection lasts about 30 seconds at
    // most.
    for (int i = 0; i < 600 && !B.conn; i++) {
        std::vector<pollfd> fds;
        for (DBusWatch *w : B.watches)
            if (dbus_watch_get_enabled(w)) fds.push_back({dbus_watch_get_unix_fd(w), POLLIN, 0});
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        // Goes through a copy because handling a watch can make libdbus call watch_add or
        // watch_remove, which change B.watches under the loop.
        for (DBusWatch *w : std::vector<DBusWatch *>(B.watches))
            if (dbus_watch_get_enabled(w)) dbus_watch_handle(w, DBUS_WATCH_READABLE);
    }
    if (!B.conn) {
        fprintf(stderr, "peer_bus: the program did not connect\n");
        abort();
    }
    while (!B.registered) {
        if (!dbus_connection_read_write(B.conn, 50)) {
            fprintf(stderr, "peer_bus: the program's connection closed before Hello\n");
            abort();
        }
        // Stops popping once Hello is answered; messages that came behind it stay queued in the
        // connection for the first peer_bus_pump.
        while (!B.registered) {
            DBusMessage *msg = dbus_connection_pop_message(B.conn);
            if (!msg) break;
            if (dbus_message_is_method_call(msg, DBUS_INTERFACE_DBUS, "Hello")) {
                bus_method(msg);
                B.registered = true;
            }
            dbus_message_unref(msg);
        }
    }
    // The main thread may already see registered as true here, but its join waits until the Hello
    // reply has been written out.
    dbus_connection_flush(B.conn);
}

}  // namespace

bool peer_bus_start(peer_name *names, size_t count, call_handler on_call)
{
    DBusError err;
    dbus_error_init(&err);
    B.server = dbus_server_listen("unix:tmpdir=/tmp", &err);
    if (!B.server) {
        fprintf(stderr, "peer_bus: %s\n", err.message);
        dbus_error_free(&err);
        return false;
    }
    // Keeps the pointer, not a copy: the caller's array must outlive the bus, and changes of owner
    // in it take effect at once.
    B.names = names;
    B.count = count;
    B.on_call = std::move(on_call);
    dbus_server_set_new_connection_function(B.server, new_connection, nullptr, nullptr);
    dbus_server_set_watch_functions(B.server, watch_add, watch_remove, nullptr, nullptr, nullptr);
    char *address = dbus_server_get_address(B.server);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
    dbus_free(address);
    // Started last, so the helper finds the table, the callbacks and the watches in place.
    B.helper = std::thread(helper_run);
    return true;
}

DBusConnection *peer_bus_conn()
{
    // A thread can be joined only once, hence joined. Before Hello is answered this returns null
    // without waiting.
    if (!B.joined && B.registered) {
        B.helper.join();
        B.joined = true;
    }
    return B.joined ? B.conn : nullptr;
}

std::string peer_bus_unique_name()
{
    return ":1." + std::to_string(B.next_unique++);
}

void peer_bus_send(DBusMessage *msg)
{
    // Before the handover the message is not sent and the caller is not told. The caller's own
    // reference remains to be released either way.
    if (peer_bus_conn()) dbus_connection_send(B.conn, msg, nullptr);
}

void peer_bus_pump()
{
    if (!peer_bus_conn()) return;
    dbus_connection_read_write(B.conn, 0);
    // Empties the queue, including what the helper left in it.
    while (DBusMessage *msg = dbus_connection_pop_message(B.conn)) {
        handle(msg);
        dbus_message_unref(msg);
    }
}

uint32_t peer_bus_ping()
{
    // A result of 0 means no ping was sent, and peer_bus_pong_seen(0) is true straight away.
    if (!peer_bus_conn()) return 0;
    DBusMessage *ping = dbus_message_new_method_call(CLIENT_NAME, "/", DBUS_INTERFACE_PEER, "Ping");
    dbus_uint32_t serial = 0;
    dbus_connection_send(B.conn, ping, &serial);
    dbus_message_unref(ping);
    return serial;
}

bool peer_bus_pong_seen(uint32_t serial)
{
    // Serials grow in sending order, so a reply to a later message also settles an earlier ping:
    // pong 14 satisfies serial 12.
    return B.pong >= serial;
}

size_t peer_bus_calls()
{
    return B.calls;
}

size_t peer_bus_received()
{
    return B.received;
}

void peer_bus_owner_change(peer_name &name, const std::string &new_owner)
{
    // Copied before the assignment, because the signal carries both owners. An empty string stands
    // for no owner on either side.
    std::string old_owner = name.owner;
    name.owner = new_owner;
    DBusMessage *sig = dbus_message_new_signal(DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameOwnerChanged");
    const char *n = name.name, *o = old_owner.c_str(), *w = new_owner.c_str();
    dbus_message_append_args(sig, DBUS_TYPE_STRING, &n, DBUS_TYPE_STRING, &o, DBUS_TYPE_STRING, &w,
                             DBUS_TYPE_INVALID);
    // Sends on B.conn without going through peer_bus_conn, so the connection must have been handed
    // over first.
    send_from(sig, DBUS_SERVICE_DBUS);
}

}  // namespace orvane::fuzz
