// A printer over time, on top of the fake services: prints that advance,
// temperatures that approach their target, media that come and go.
#pragma once

#include <string>

#include <Ecore.h>

#include "fake_network.h"
#include "fake_printer.h"
#include "fake_systemd.h"

namespace orvane::sim {

struct sim_options {
    std::string media_dir = "/tmp/orvane-sim-media";  // where stick and card folders are made
    std::string disks_file;                           // the disk shim's fixture file
    double print_seconds = 60.0;                      // how long a print takes
    double tick = 0.5;                                // simulation step in seconds
};

struct sim_world;

sim_world *sim_world_start(const sim_options &options);
void sim_world_stop(sim_world *w);

// One command line ("usb insert", "error 0 12 text", ...); returns a reply
// text for the operator (empty when silent), and sets quit on "quit".
std::string sim_world_command(sim_world *w, const std::string &line, bool &quit);

// The text of "help".
const char *sim_world_help();

fake_printer *sim_world_printer(sim_world *w);
fake_network *sim_world_network(sim_world *w);
fake_systemd *sim_world_systemd(sim_world *w);

}  // namespace orvane::sim
