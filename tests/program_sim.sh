#!/usr/bin/env bash
# orvane-sim on its own, as a client of the printer's services sees it:
# each operator command emits the signal it names (malformed ones included),
# the getters answer the state the commands set, and a print started over
# the bus runs through its steps: an ABORT takes it through POST_PRINT and
# WAIT_FOR_CLEANUP, and PRINTER_CLEANED ends it.
set -euo pipefail
build=$(cd "$(dirname "$1")" && pwd)
source "$(dirname "$0")/e2e/xlib.sh"
work=$(mktemp -d /tmp/orvane-sim-test-XXXXXX)

e2e_start_bus
dbus-monitor --address "$DBUS_SYSTEM_BUS_ADDRESS" "type='signal',interface='nl.quorvel'" \
  "type='signal',interface='org.freedesktop.systemd1.Manager'" >"$work/monitor" 2>&1 &
E2E_PIDS+=($!)
sleep 0.3
E2E_PRINT_SECONDS=2 e2e_start_sim "$build" "$work" || fail "orvane-sim did not get ready"

# seen MEMBER ARGS N: the monitor has shown N signals MEMBER whose
# arguments, one "type value" per line as dbus-monitor prints them and
# joined by "|", are ARGS (within 10 s).
signals() {
  awk -v m="member=$1" '
    /^signal / { if (cur != "") print cur; cur = ""; keep = index($0, m " ") || substr($0, length($0) - length(m) + 1) == m; if (keep) cur = "@"; next }
    keep { sub(/^ +/, ""); cur = cur (cur == "@" ? "" : "|") $0 }
    END { if (cur != "") print cur }' "$work/monitor" | sed 's/^@//'
}
seen() {
  local i
  for i in $(seq 100); do
    [ "$(signals "$1" | grep -cxF -- "$2" || true)" -ge "${3:-1}" ] && return 0
    sleep 0.1
  done
  echo "--- signals $1:" >&2
  signals "$1" >&2
  return 1
}
call() {
  local obj=$1 method=$2; shift 2
  gdbus call --address "$DBUS_SYSTEM_BUS_ADDRESS" --dest "nl.quorvel.$obj" --object-path "/nl/quorvel/$obj" \
    --method "nl.quorvel.$method" "$@"
}

# Operator commands and the signals they emit.
while IFS=';' read -r cmd member args; do
  sim "$cmd"
  seen "$member" "$args" || fail "'$cmd' did not emit $member $args"
done <<'EOF'
wifi off;WifiPowerChanged;boolean false
ethernet off;EthernetPowerChanged;boolean false
hotspot on;HotspotEnabledChanged;boolean true
network changed;networkServiceInfoChanged;
usb insert;UnitNew;string "media-usb.mount"|object path "/org/freedesktop/systemd1/unit/media_2dusb_2emount"
usb remove;UnitRemoved;string "media-usb.mount"|object path "/org/freedesktop/systemd1/unit/media_2dusb_2emount"
sd insert;UnitNew;string "media-sd.mount"|object path "/org/freedesktop/systemd1/unit/media_2dsd_2emount"
error 1 42 Nozzle too cold;onError;byte 1|uint16 42|string "Nozzle too cold"
bad error;onError;byte 1|string "no code"
bad step;onProcedureNextStep;string "PRINT"
bad power;WifiPowerChanged;string "yes"
bad unit;UnitNew;string "media-bad.mount"
firmware;onProcedureStart;string "FIRMWARE_UPDATE"|string "FIRMWARE_UPDATE_CHECKING"
EOF
seen onProcedureNextStep 'string "FIRMWARE_UPDATE"|string "FIRMWARE_UPDATE_WRITING"' ||
  fail "the firmware update did not go on to writing"

# The getters answer what the commands set.
expect_eq "isWifiPowered" "(false,)" "$(call network isWifiPowered)"
expect_eq "isEthernetPowered" "(false,)" "$(call network isEthernetPowered)"
expect_eq "isHotspotEnabled" "(true,)" "$(call network isHotspotEnabled)"
expect_eq "getError" "(byte 0x01, uint16 42, 'Nozzle too cold')" "$(call printer getError)"

# A print over the bus, aborted while it prints.
expect_eq "startProcedure" "(true,)" \
  "$(call printer startProcedure PRINT "{'name': <'cube'>, 'url': <'file:///tmp/cube.gcode'>}")"
seen onProcedureStart 'string "PRINT"|string "RUN_PRE_PRINT_SETUP"' || fail "the print did not start"
seen onProcedureNextStep 'string "PRINT"|string "PRINTING"' || fail "the print did not go on to printing"
call printer messageProcedure PRINT ABORT >/dev/null
seen onProcedureNextStep 'string "PRINT"|string "POST_PRINT"' || fail "the aborted print did not stop"
seen onProcedureNextStep 'string "PRINT"|string "WAIT_FOR_CLEANUP"' || fail "the aborted print asked for no clean-up"
[ "$(signals onProcedureFinished | grep -c PRINT || true)" -eq 0 ] || fail "the aborted print ended before the clean-up"
call printer messageProcedure PRINT PRINTER_CLEANED >/dev/null
seen onProcedureFinished 'string "PRINT"' || fail "the print did not end after the clean-up"
sim_calls startProcedure | grep -qF '"name":v:s:"cube"' || fail "the start request was not recorded"

e2e_cleanup
rm -rf "$work"
echo "program_sim: ok"
