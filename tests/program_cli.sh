#!/usr/bin/env bash
# The real program: informational options, an unknown option, start-up
# without a system bus, and closing the window.
set -euo pipefail
orvane=$1
source "$(dirname "$0")/e2e/xlib.sh"
unset ELM_ENGINE

# The informational options, with neither a display nor a system bus: each
# prints its text, at most two lines besides on standard error, and leaves
# no process behind (the toolkit's helper daemon leaves its session, so
# what is left is found by a mark in its environment).
out_file=$(mktemp)
err_file=$(mktemp)
mark=orvane-cli-$$-$RANDOM
left_behind() { grep -lsz "^ORVANE_CLI_MARK=$mark\$" /proc/[0-9]*/environ | cut -d/ -f3 || true; }
for opt in -h --help -V --version -C --copyright -L --license; do
  env DISPLAY= DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/orvane-test-bus ORVANE_CLI_MARK=$mark \
    "$orvane" "$opt" >"$out_file" 2>"$err_file" || fail "$opt exited with $?"
  [ -s "$out_file" ] || fail "$opt printed nothing"
  [ "$(wc -l <"$err_file")" -le 2 ] || { cat "$err_file"; fail "$opt wrote $(wc -l <"$err_file") lines to standard error"; }
  left=$(left_behind)
  [ -z "$left" ] || fail "$opt left processes running: $(ps -o pid=,comm= -p "$(tr '\n' , <<<"$left" | sed 's/,$//')")"
done
rm -f "$out_file" "$err_file"
"$orvane" -h | grep -q -- "--verbose" || fail "help does not list --verbose"
version=$("$orvane" -V)
# The version the Debian package of this build carries.
package_version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$(dirname "$orvane")/CPackConfig.cmake")
expect_eq "-V" "Version: $package_version" "$version"

# run_out VAR COMMAND...: COMMAND's standard output and error into VAR, its
# status into rc. Through a file, not a pipe: the toolkit's helper daemon,
# when the program is the one that starts it, keeps the program's output
# open, and a command substitution would wait for as long as that daemon
# runs (for as long as any other test's program uses it).
run_out() {
  local var=$1 file
  shift
  file=$(mktemp)
  "$@" >"$file" 2>&1 && rc=0 || rc=$?
  printf -v "$var" '%s' "$(cat "$file")"
  rm -f "$file"
}

# -v turns on the program's debug lines; without it they stay off.
for v in "" -v; do
  run_out out env DISPLAY= ELM_ENGINE=buffer timeout 2 "$orvane" $v
  n=$(grep -c "app data dir: " <<<"$out" || true)
  want=0; [ -n "$v" ] && want=1
  [ "$n" -eq "$want" ] || { echo "$out"; fail "debug lines with '${v:-no option}': $n, not $want"; }
done

# Started as root, a privilege drop that was asked for and failed stops
# the program before anything else starts (here the group cannot change).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  run_out out env DISPLAY= ORVANE_GROUP=nobody ORVANE_USER=nobody setpriv --bounding-set=-setgid "$orvane"
  [ "$rc" -eq 1 ] || { echo "$out"; fail "a failed privilege drop ended with status $rc, not 1"; }
  grep -q "Unable to change group privileges" <<<"$out" || { echo "$out"; fail "the failed drop was not logged"; }
  # An account that does not exist: status 1 and the account named.
  for var in ORVANE_USER ORVANE_GROUP; do
    run_out out env DISPLAY= "$var=no-such-account-x" "$orvane"
    [ "$rc" -eq 1 ] || { echo "$out"; fail "an unknown account in $var ended with status $rc, not 1"; }
    grep -q "no account no-such-account-x ($var)" <<<"$out" || { echo "$out"; fail "the unknown account was not named"; }
  done
  # Neither named: it runs, and says that it runs as root.
  run_out out env -u ORVANE_USER -u ORVANE_GROUP DISPLAY= ELM_ENGINE=buffer timeout 2 "$orvane"
  grep -q "Running as root" <<<"$out" || { echo "$out"; fail "no warning of running as root"; }
fi

e2e_start_x
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/orvane-test-bus
log=$(mktemp)
"$orvane" --no-such-option >"$log" 2>&1 &
app=$!
E2E_PIDS+=($app)
win=$(e2e_wait_window) || { cat "$log"; fail "no window without a system bus"; }
geom=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
[ "$geom" = "128x64" ] || fail "window is $geom, not 128x64"

# Closing the window through the window manager ends the run with status 0.
sleep 0.5
e2e_close_window "$win"
for i in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then
  cat "$log"
  fail "still running 20 s after it was asked to close its window ($(e2e_window_state "$win"))"
fi
wait "$app" && rc=0 || rc=$?
[ "$rc" -eq 0 ] || { cat "$log"; fail "exit status $rc after closing the window"; }
# In the sanitized build the leak checker has reported at exit.
if grep -q "ERROR: LeakSanitizer" "$log"; then
  awk -v src="$(cd "$(dirname "$0")/.." && pwd)" -f "$(dirname "$0")/leak_filter.awk" "$log" || fail "orvane leaked"
fi
# Without a system bus the program says so and keeps its window up.
grep -q "Could not get system dbus." "$log" || { cat "$log"; fail "no word of the missing system bus"; }
echo "program_cli: ok"
