// A message bus inside the fuzzer's own process: a libdbus server that the
// program's system-bus connection reaches through DBUS_SYSTEM_BUS_ADDRESS.
// It plays the bus daemon (Hello, AddMatch, GetNameOwner, NameOwnerChanged)
// and every service at once, on the main thread: the harness writes
// signals and replies straight into the program's socket and reads its
// calls back, with no daemon and no other process between.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <dbus/dbus.h>

namespace orvane::fuzz {

// A well-known name the bus answers GetNameOwner for.
struct peer_name {
    const char *name;
    std::string owner;   // current unique name; empty while it has none
};

// What the harness does with a call the program makes to a service; it
// must send a reply unless the call wants none.
using call_handler = std::function<void(DBusMessage *call, peer_name *service)>;

// Listens on a fresh address and sets DBUS_SYSTEM_BUS_ADDRESS to it. The
// first connection made after this (the program's) is let in and
// registered on a helper thread, which ends once it has answered Hello.
bool peer_bus_start(peer_name *names, size_t count, call_handler on_call);

// The server end of the program's connection, once the helper thread has
// finished; null before.
DBusConnection *peer_bus_conn();

// A unique name not handed out before.
std::string peer_bus_unique_name();

// Queues msg for the program (the bus takes its own reference).
void peer_bus_send(DBusMessage *msg);

// Reads and writes what the socket allows and hands every message from
// the program to the bus logic; never blocks.
void peer_bus_pump();

// Sends a Peer.Ping to the program; true once its reply was read. Used as
// a barrier: the program answers it after every message sent before it.
uint32_t peer_bus_ping();
bool peer_bus_pong_seen(uint32_t serial);

// Number of calls to services read so far, and of all messages.
size_t peer_bus_calls();
size_t peer_bus_received();

// Announces a change of owner of a name (NameOwnerChanged from the bus).
void peer_bus_owner_change(peer_name &name, const std::string &new_owner);

}  // namespace orvane::fuzz
