#!/usr/bin/env bash
# Knob acceleration in the real program against orvane-sim: on the hot end
# dial a quick flick of the wheel takes bigger steps after its first
# detents, a slow turn goes one degree a detent again, and every detent is
# still one request, the last sent once more when the knob stops.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup accel

# The targets the simulator received for KEY, in order, repeats kept.
targets() {
  sim_calls startProcedure | grep -F "s:\"$1\"" |
    sed -n 's/.*"target":v:d:\([-0-9.]*\).*/\1/p' | tr '\n' ' ' | sed 's/ $//'
}
# The changes between successive targets (repeats give 0).
changes() { awk '{ for (i = 2; i <= NF; i++) printf "%s%d", (i > 2 ? " " : ""), $i - $(i - 1); print "" }'; }

press                                   # leave the wizard
knob_next 2                             # PRINT, MATERIAL/HOT END, SYSTEM
press
wait_out "Button system pressed" || fail "SYSTEM did not open"
knob_next 1                             # SETTINGS, MAINTENANCE
press
wait_out "But sys maint" || fail "MAINTENANCE did not open"
knob_next 9                             # ... Home head, Heatup hotend 1
press
wait_out "Button hotend 1 temperature pressed" || fail "the hot end dial did not open"
wait_log "Dial ready at" || fail "the hot end dial did not get the printer's target"
e2e_still
shot 01-dial
expect_eq "start requests before the knob turns" 0 "$(sim_count startProcedure)"

# A flick: twelve detents about 8 ms apart.
xdotool mousemove --window "$E2E_WIN" 64 32 click --repeat 12 --delay 8 5
wait_sim_count startProcedure 13 '"HEATUP_HOTEND_0"' || fail "the flick sent $(sim_count startProcedure) requests"
e2e_still
shot 02-flicked
flick=$(targets HEATUP_HOTEND_0)
n=$(echo "$flick" | wc -w)
expect_eq "requests of the flick (one a detent, the last once more)" 13 "$n"
steps=$(echo "21 $flick" | changes)
first=$(echo "$steps" | cut -d' ' -f1-3)
expect_eq "the first detents of the flick" "1 1 1" "$first"
echo "steps of the flick: $steps"
# A busy machine may space a few detents out: they go back to one degree.
# Most of the flick must have been fast, and a fast detent is ten degrees
# or a tenth of the range (30), nothing else.
fast=$(echo "$steps" | cut -d' ' -f4-12)
big=0
for s in $fast; do
  case $s in
    10 | 30) big=$((big + 1)) ;;
    1) ;;
    *) fail "a detent of the flick moved the dial by $s (steps: $steps)" ;;
  esac
done
[ "$big" -ge 5 ] || fail "only $big of the flick's last nine detents took bigger steps (steps: $steps)"
expect_eq "the resend after the flick" 0 "$(echo "$steps" | cut -d' ' -f13)"
top=$(echo "$flick" | awk '{ print $NF }')
[ "${top%.*}" -ge 114 ] || fail "the flick reached only $top"

# A slow turn: one degree a detent.
knob_next 3
wait_sim_count startProcedure 17 '"HEATUP_HOTEND_0"' || fail "the slow detents sent $(($(sim_count startProcedure) - 13)) requests"
e2e_still
shot 03-slow
slow=$(targets HEATUP_HOTEND_0 | cut -d' ' -f14-)
expect_eq "the slow detents and their resend" "$((${top%.*} + 1)) $((${top%.*} + 2)) $((${top%.*} + 3)) $((${top%.*} + 3))" "$slow"
[ "$(sim_calls startProcedure | grep -vc HEATUP_HOTEND_0)" -eq 0 ] || fail "another procedure was started"
e2e_stop_orvane
echo "program_e2e_accel: ok"
