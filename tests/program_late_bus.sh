#!/usr/bin/env bash
# The real program started before the system bus: it says once that there
# is no bus (and nothing else: no backtrace, none of the toolkit's bus
# errors), keeps quiet (but for debug lines) while it tries again with a
# growing delay (1 s, 2 s, 4 s, ...), and once a bus answers at the address it connects and asks the
# services what start-up asks them.
set -euo pipefail
orvane=$1
build=$(cd "$(dirname "$orvane")" && pwd)
source "$(dirname "$0")/e2e/xlib.sh"
work=$(mktemp -d /tmp/orvane-late-bus-XXXXXX)
E2E_WORK=$work
conf="$(cd "$(dirname "$0")" && pwd)/dbus-test.conf"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
err=$work/orvane.err
# Not the test's: the toolkit's backtrace setting is the program's own. The
# data folder is found beside the executable (a named one makes the toolkit
# log a safety check of its own at start).
unset EINA_LOG_BACKTRACE ORVANE_DATA_DIR

# What the program logs of its own, less the lines of a start as root
# without an account to drop to, and the toolkit helper daemon's one line
# about its socket.
own_lines() {
  grep -v -e '_priviledges_drop()' -e 'efl_net_server_fd_reuse_port_set()' "$err" | grep . || true
}

ELM_ENGINE=buffer "$orvane" -v >"$work/orvane.out" 2>"$err" &
app=$!
E2E_PIDS+=($app)
wait_log "Harrow D-Bus initialization failed!" 10 || fail "start-up without a bus was not logged"
# Tried again after 1 s and 2 s more (its debug lines say when next).
wait_log "System bus still unreachable; next try in 4.0 s" 10 || { cat "$err"; fail "no second try with a doubled delay"; }
kill -0 "$app" 2>/dev/null || fail "the program ended without a bus"
expect_eq "the delays of the tries" "2.0 4.0" \
  "$(sed -n 's/.*System bus still unreachable; next try in \([0-9.]*\) s.*/\1/p' "$err" | paste -sd' ')"
expect_eq "what was logged without a bus, less debug lines" \
  "$(printf '%s\n' 'Could not get system dbus.' 'Harrow D-Bus initialization failed!')" \
  "$(own_lines | grep -v '^DBG' | sed 's/.*() //')"

# The bus comes (before the third try, 7 s after start), with the services.
e2e_run_bus "$conf" --address="$DBUS_SYSTEM_BUS_ADDRESS" || fail "the bus did not start"
e2e_start_sim "$build" "$work" || fail "orvane-sim did not get ready"
wait_log "System bus reached; connecting the services" 15 || fail "the program did not follow the bus when it came"
for member in getAvailableProcedures getActiveProcedures getError isWifiPowered getNetworkServicesInfo \
  ListUnitsFiltered; do
  for i in $(seq 50); do [ "$(sim_count "$member")" -ge 1 ] && break; sleep 0.1; done
  [ "$(sim_count "$member")" -ge 1 ] || fail "$member was not asked once the bus came"
done
expect_eq "no-bus messages" 1 "$(count_log "Could not get system dbus.")"
grep -q "eina_btlog" "$err" && fail "a backtrace was logged: $(grep -m1 -B1 eina_btlog "$err")"
kill "$app"
wait "$app" 2>/dev/null || true
rm -rf "$work"
echo "program_late_bus: ok"
