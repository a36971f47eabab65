// Shared pieces of the simulated services: a connection of their own, a
// record of every call received, replies that can be replaced on request,
// and signals with any body.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <Eldbus.h>

namespace orvane::sim {

struct recorded_call {
    std::string member;
    std::string signature;
    std::string args;   // the body as message_to_text() writes it
};

// A readable text of a message body, for example
//   s:"PRINT" a{sv}:{"name":v:s:"cube","url":v:s:"file:///cube.gcode"}
// Basic values: b:true, y:3, q:12, i:-1, u:7, x:.., t:.., d:4.5, s:"..", o:"..".
std::string message_to_text(const Eldbus_Message *msg);

// Builds a reply to call; return null to send nothing at all.
using reply_builder = std::function<Eldbus_Message *(const Eldbus_Message *call)>;

struct fake_service {
    Eldbus_Connection *conn = nullptr;     // private connection of the service
    Eldbus_Service_Interface *iface = nullptr;
    std::string bus_name;
    std::string path;
    std::string interface;
    std::vector<recorded_call> calls;
    // Per-member replacement of the normal reply (wrong bodies, errors,
    // silence).
    std::map<std::string, reply_builder> overrides;
    bool owns_name = false;
};

// Opens a private connection to the system bus (the test's private bus).
Eldbus_Connection *fake_connection_open();

// Records call in svc.calls; when an override exists for its member, sends
// what it builds and returns true (the caller then answers nothing itself).
bool fake_record(fake_service &svc, const Eldbus_Message *call);

// Requests svc.bus_name on svc.conn; owns_name becomes true when granted.
void fake_name_request(fake_service &svc);

// Sends msg and returns once all of it lies with the bus. Eldbus watches its
// socket for reading only, so what a send cannot write at once (a socket
// takes about 200 KiB) waits for the next send on that connection; a large
// reply with nothing sent after it would never arrive. For messages that
// may not fit.
void fake_send_whole(fake_service &svc, Eldbus_Message *msg);

// Sends a signal from svc's object with whatever body fill appends.
void fake_emit(fake_service &svc, const char *member,
               const std::function<void(Eldbus_Message *)> &fill);
// Sends a signal with a body of basic values (eldbus_message_arguments_append).
void fake_emit_args(fake_service &svc, const char *member, const char *signature, ...);

// Every recorded call of member.
std::vector<recorded_call> fake_calls_of(const fake_service &svc, const std::string &member);

// Releases the interface, the name and the connection.
void fake_service_close(fake_service &svc);

}  // namespace orvane::sim
