#!/usr/bin/env bash
# The real program when the system bus goes away and comes back: the loss
# is logged once and nothing more is logged while the bus is gone (a
# firmware update's page was polling the printer when it went); when a bus
# answers at the same address again, the program connects again and asks
# the services what start-up asks them.
set -euo pipefail
orvane=$1
build=$(cd "$(dirname "$orvane")" && pwd)
source "$(dirname "$0")/e2e/xlib.sh"
work=$(mktemp -d /tmp/orvane-lost-bus-XXXXXX)
conf="$(cd "$(dirname "$0")" && pwd)/dbus-test.conf"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"

bus_pid=
start_bus() {
  e2e_run_bus "$conf" --address="$DBUS_SYSTEM_BUS_ADDRESS" || fail "the bus did not start"
  bus_pid=$E2E_BUS_PID
}
err=$work/orvane.err
lines() { grep -c . "$err" || true; }

start_bus
e2e_start_sim "$build" "$work" || fail "orvane-sim did not get ready"
sim1=${E2E_PIDS[-1]}
ELM_ENGINE=buffer "$orvane" >"$work/orvane.out" 2>"$err" &
E2E_PIDS+=($!)
wait_log "isHotspotEnabled is now" 10 || fail "start-up did not ask the network service"

# A firmware update polls the printer every half second.
sim firmware
wait_log "FIRMWARE_UPDATE_WRITING" 10 || fail "the firmware update did not start"
sleep 1

kill "$bus_pid"
wait "$bus_pid" 2>/dev/null || true
wait_log "Lost the system bus" 5 || fail "the loss of the bus was not logged"
sleep 0.5
after=$(lines)
sleep 4
expect_eq "lines logged while the bus was gone" "$after" "$(lines)"
expect_eq "loss messages" 1 "$(count_log "Lost the system bus")"
kill "$sim1" 2>/dev/null || true
wait "$sim1" 2>/dev/null || true

# A bus at the same address again, with the services on it.
start_bus
e2e_start_sim "$build" "$work" || fail "orvane-sim did not get ready on the new bus"
wait_log "System bus is back" 30 || fail "the program did not reach the bus again"
for member in getAvailableProcedures getActiveProcedures getError isWifiPowered getNetworkServicesInfo \
  ListUnitsFiltered; do
  for i in $(seq 50); do [ "$(sim_count "$member")" -ge 1 ] && break; sleep 0.1; done
  [ "$(sim_count "$member")" -ge 1 ] || fail "$member was not asked again on the new bus"
done
expect_eq "loss messages" 1 "$(count_log "Lost the system bus")"
e2e_cleanup
rm -rf "$work"
echo "program_lost_bus: ok"
