// The simulated network service: "nl.quorvel.network" at
// "/nl/quorvel/network", interface "nl.quorvel". It holds a list of network
// services and three switches; the setters change a switch and emit its
// signal, and every call is recorded in svc.calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <Ecore.h>
#include <Eldbus.h>

#include "fake_bus.h"

namespace orvane::sim {

// One record of "getNetworkServicesInfo" ("ossssybbbssas").
struct fake_network_service {
    std::string obj_path;
    std::string state = "online";
    std::string error;
    std::string ssid;
    std::string tech;          // "ethernet", "wifi" or anything else
    uint8_t strength = 0;
    bool favorite = false;
    bool immutable = false;
    bool autoconnect = false;
    std::string ipv4;
    std::string ipv6;
    std::vector<std::string> security;
    // The one passphrase a secured network accepts ("" for an open one:
    // any passphrase joins it).
    std::string passphrase;
    // The passphrase the service keeps for a favorite network: a connect
    // with an empty passphrase uses it. A join with a passphrase makes the
    // network a favorite that keeps it.
    std::string saved;
};

struct fake_network {
    fake_service svc;
    std::vector<fake_network_service> services;
    bool ethernet_powered = true;
    bool wifi_powered = true;
    bool hotspot_enabled = false;
    bool connect_result = true;   // false: "connectWifiNetwork" answers false at once
    // A connect moves its network to "association" at once and,
    // connect_seconds later, to "online" (right passphrase) or "failure"
    // (error "invalid-key"); each change is signalled with
    // networkServiceInfoChanged, and then the connect is answered: true
    // when the network is joined, false when not.
    double connect_seconds = 0.5;
    Ecore_Timer *connect_timer = nullptr;
    std::string connecting_path;
    std::string connecting_passphrase;
    bool connecting_ok = false;
    Eldbus_Message *connect_reply = nullptr;   // the answer held until the outcome
};

// A few entries as a small printer would see them: one Ethernet, two Wi-Fi.
std::vector<fake_network_service> fake_network_default_services();

fake_network *fake_network_start();
void fake_network_stop(fake_network *fn);

// Appends one record, as the service sends it, to an open "a(...)" array
// (for overrides that build their own bodies).
void fake_network_append_service(Eldbus_Message_Iter *array, const fake_network_service &s);

// Signals.
void fake_network_emit_info_changed(fake_network *fn);
void fake_network_emit_ethernet_power(fake_network *fn, bool on);
void fake_network_emit_wifi_power(fake_network *fn, bool on);
void fake_network_emit_hotspot(fake_network *fn, bool on);

}  // namespace orvane::sim
