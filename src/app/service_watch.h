// Follows the owners of the printer and network services' bus names. When a
// name gets a new owner (the service restarted, or started after orvane),
// everything start-up asked that service for is asked again, so the pages
// show what the new instance knows (a print still running among it).
#pragma once

#include "app/orvane_data.h"

namespace orvane {

// Starts watching the names of the services whose proxies exist.
void service_watch_start(orvane_data *state);
// The first wait before a service of state that answered "not ready" is
// asked again (0: the program's 0.5 s); each further try waits twice as long.
void service_watch_not_ready_delay_set(orvane_data *state, double seconds);
// Stops watching (before the connection goes).
void service_watch_stop();

// Start-up's requests to one service, sent again.
void printer_state_request(orvane_data *state);
void network_state_request(orvane_data *state);

}  // namespace orvane
