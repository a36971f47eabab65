#!/usr/bin/env bash
# Printer errors raised while a dial page is open, in the real program
# against orvane-sim: a report with level 255 shows nothing and the dial
# keeps the knob; a malformed report is only logged; two real reports stack
# two error pages, IGNORE takes off one at a time, and under them the dial
# page is still there; the knob turned over them leaves the dial alone. The
# knob handlers belong to the dial page: uncovered, it follows the knob
# again, and opened again later it starts from the last target.
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
e2e_setup error_dial

targets() {
  sim_calls startProcedure | grep -F "s:\"$1\"" |
    sed -n 's/.*"target":v:d:\([-0-9.]*\).*/\1/p' | uniq | tr '\n' ' ' | sed 's/ $//'
}
# wait_targets TARGETS: waits (5 s) until the dial has sent TARGETS; the
# check that follows tells what it sent otherwise.
wait_targets() {
  local i
  for i in $(seq 50); do
    [ "$(targets HEATUP_HOTEND_0)" = "$1" ] && return 0
    sleep 0.1
  done
  return 0
}

press                                   # leave the wizard
knob_next 2
press                                   # SYSTEM
knob_next 1
press                                   # MAINTENANCE
wait_out "But sys maint" || fail "MAINTENANCE did not open"
knob_next 9                             # "Heatup hotend 1"
press
wait_out "Button hotend 1 temperature pressed" || fail "the hot end dial did not open"
wait_log "Dial ready at" || fail "the hot end dial did not get the printer's target"
knob_next 3
wait_targets "22 23 24"
e2e_still
shot 01-dial
expect_eq "targets sent" "22 23 24" "$(targets HEATUP_HOTEND_0)"

# Nothing to show: the dial stays on top and keeps the knob.
sim error 255 3 nothing to show
wait_log "Printer Error 3 'nothing to show' received (level 255)" || fail "the level 255 report was not logged"
sim bad error
wait_log 'Message content does not match expected "yqs" signature. (ys)' ||
  fail "the malformed report was not logged"
knob_next 1
wait_targets "22 23 24 25"
e2e_still
shot 02-dial-after-silent-reports
expect_eq "targets sent" "22 23 24 25" "$(targets HEATUP_HOTEND_0)"

# Two reports: two error pages, the newest on top.
sim error 0 42 Nozzle too cold
wait_log "Printer Error 42 'Nozzle too cold' received (level 0)" || fail "the first error was not logged"
sim error 1 43 Fan stalled
wait_log "Printer Error 43 'Fan stalled' received (level 1)" || fail "the second error was not logged"
e2e_still
shot 03-second-error
# The knob belongs to the page on screen: turning it over the error pages
# leaves the covered dial's temperature alone.
knob_next 2
knob_prev 1
# Nothing tells that the covered dial has let the turns pass: a window of
# a second for a request it should not send.
sleep 1
expect_eq "targets sent under the error pages" "22 23 24 25" "$(targets HEATUP_HOTEND_0)"
press                                   # IGNORE
shot 04-first-error
press                                   # IGNORE
shot 05-dial-uncovered
sent=$(sim_count startProcedure)
knob_next 2
wait_targets "22 23 24 25 26 27"
e2e_still
shot 06-dial-after-knob
[ "$(sim_count startProcedure)" -gt "$sent" ] || fail "the uncovered dial sent nothing"
expect_eq "targets sent" "22 23 24 25 26 27" "$(targets HEATUP_HOTEND_0)"

# "Click when done" is still the page's button: back to MAINTENANCE, whose
# focus starts on its first row; the same row opens the dial again.
press
shot 07-maintenance
knob_next 9
press
expect_eq "dial pages opened" 2 "$(count_out "Button hotend 1 temperature pressed")"
wait_log_n "Dial ready at" 2 || fail "the dial opened again did not get the printer's target"
knob_next 1
wait_targets "22 23 24 25 26 27 28"
e2e_still
shot 08-dial-again
expect_eq "targets sent" "22 23 24 25 26 27 28" "$(targets HEATUP_HOTEND_0)"
expect_eq "other procedures started" 0 "$(sim_calls startProcedure | grep -vc HEATUP_HOTEND_0 || true)"

e2e_stop_orvane
echo "program_e2e_error_dial: ok"
