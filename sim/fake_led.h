// The simulated LED service: "nl.quorvel.led" at "/nl/quorvel/led",
// interface "nl.quorvel". It has no members: it is there to be connected
// to, and any call gets the bus library's UnknownMethod error.
#pragma once

#include "fake_bus.h"

namespace orvane::sim {

struct fake_led {
    fake_service svc;
};

fake_led *fake_led_start();
void fake_led_stop(fake_led *fl);

}  // namespace orvane::sim
