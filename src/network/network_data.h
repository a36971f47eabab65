// One network service entry as the network service reports it.
#pragma once

namespace orvane {

enum network_tech { TECH_UNKNOWN = 0, TECH_ETHERNET = 1, TECH_WIFI = 2 };

struct network_data {
    char *obj_path;     // null marks the end of the array
    enum network_tech tech;
    char ipv4[16];
    char ipv6[40];
    char ssid[33];
    char state[16];     // the service's state: "idle", "association", "ready", "online", "failure", ...
    char error[16];     // the service's last error for it ("invalid-key", ...), "" for none
    unsigned char strength;   // signal strength, 0-100
    bool secured;       // joining it takes a passphrase: its security list names more than "none"
    bool favorite;      // the service keeps its settings (and passphrase): it can be joined without one
};

}  // namespace orvane
