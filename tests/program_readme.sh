#!/usr/bin/env bash
# The README's lines for building by hand, run as written from the clone
# (its "build" folder standing for this test's build): the configure line
# gives the build the storage folder the end-to-end tests ask for, the
# build line builds, the test line runs tests side by side (here it only
# lists them: the suite is what runs this test), each run line brings the
# program up in the project's theme at the display's 128 x 64, with its
# theme from the build tree, and the install line installs (staged under
# DESTDIR).
set -euo pipefail
source "$(dirname "$0")/e2e/xlib.sh"
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
src=${ORVANE_SOURCE_DIR:?ORVANE_SOURCE_DIR is not set}
work=$build/e2e/readme
rm -rf "$work"
mkdir -p "$work"
E2E_WORK=$work
unset ELM_ENGINE ORVANE_DATA_DIR

# The block of the section "Building by hand", one command a line.
mapfile -t lines < <(awk '/^## Building by hand/ { s = 1 } s && /^```/ { if (b) exit; b = 1; next } b' "$src/README.md")
[ "${#lines[@]}" -ge 5 ] || fail "no command block under \"Building by hand\" in README.md"
printf '%s\n' "${lines[@]}" >"$work/lines"

# "build" in a line is this test's build folder.
cd "$src"
rel=$(realpath --relative-to="$src" "$build")
case $rel in ../*) as=$build ;; *) as=$rel ;; esac
here() { sed -E -e "s#\\\$PWD/build([/ ]|\$)#$build\\1#g" -e "s#(^|[ =])build([/ ]|\$)#\\1$as\\2#g" <<<"$1"; }

e2e_start_x
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/orvane-readme-bus
seen=()
for line in "${lines[@]}"; do
  cmd=$(here "$line")
  echo "README: $line"
  echo "   run: $cmd"
  case $line in
    "cmake -S "*)
      bash -c "$cmd" >"$work/configure.log" 2>&1 || { tail "$work/configure.log"; fail "the configure line failed"; }
      expect_eq "internal storage of the build" "$build/storage" \
        "$(sed -n 's/^ORVANE_INTERNAL_STORAGE:[A-Z]*=//p' "$build/CMakeCache.txt")"
      seen+=(configure) ;;
    "cmake --build "*)
      bash -c "$cmd" >"$work/build.log" 2>&1 || { tail "$work/build.log"; fail "the build line failed"; }
      seen+=(build) ;;
    "ctest "*)
      jobs=$(grep -oE -- '(-j|--parallel) *[0-9]+' <<<"$line" | grep -oE '[0-9]+' || echo 1)
      [ "$jobs" -gt 1 ] || fail "the test line runs one test at a time"
      bash -c "$cmd -N" >"$work/ctest.log" 2>&1 || { cat "$work/ctest.log"; fail "the test line failed"; }
      grep -q "program_readme" "$work/ctest.log" || { cat "$work/ctest.log"; fail "the test line does not find this build's tests"; }
      seen+=(test) ;;
    *"build/orvane"*)
      log=$work/run-${#seen[@]}.err
      bash -c "exec env $cmd" >"$work/run.out" 2>"$log" &
      E2E_APP=$!
      E2E_PIDS+=($E2E_APP)
      E2E_WIN=$(e2e_wait_window) || { cat "$log"; fail "\"$line\": no window"; }
      expect_display_size "\"$line\""
      wait_log_file() { local i; for i in $(seq 100); do grep -qF -- "$1" "$log" && return 0; sleep 0.1; done; return 1; }
      wait_log_file "app data dir: $build/share/orvane/themes/default.edj" ||
        { cat "$log"; fail "\"$line\": the theme is not the build tree's"; }
      e2e_close_window "$E2E_WIN"
      for i in $(seq 100); do kill -0 "$E2E_APP" 2>/dev/null || break; sleep 0.1; done
      wait "$E2E_APP" && rc=0 || rc=$?
      [ "$rc" -eq 0 ] || { cat "$log"; fail "\"$line\" ended with status $rc"; }
      seen+=(run) ;;
    *"cmake --install "*)
      dest=$work/destdir
      cmd=${cmd#sudo }
      DESTDIR=$dest bash -c "$cmd" >"$work/install.log" 2>&1 || { tail "$work/install.log"; fail "the install line failed"; }
      prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
      for f in bin/orvane share/orvane/themes/default.edj lib/systemd/system/orvane.service; do
        [ -e "$dest$prefix/$f" ] || fail "the install line put no $prefix/$f"
      done
      seen+=(install) ;;
    *) fail "a line of the README's block that this test does not know: $line" ;;
  esac
done
expect_eq "kinds of lines run" "configure build test run run install" "${seen[*]}"
echo "program_readme: ok"
