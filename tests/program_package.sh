#!/usr/bin/env bash
# The Debian package as a board gets it: scripts/package builds it; its
# control fields, maintainer scripts and files are what they should be;
# lintian finds no error; dpkg installs it into a root of its own (the
# maintainer scripts make the account and enable the service there); the
# unit passes systemd-analyze verify and is confined. Then the installed
# program runs from the installed files, as the unit starts it: its command
# line and environment, its user and group, no capabilities, no new
# privileges (and no writable executable memory where the kernel can
# refuse it), in the buffer engine against the simulator, showing the
# installed Dutch catalogue's captions; while it runs it is that user with
# no other group and no way back to root. The sort choice made at the knob
# in a real window is kept in the service's state folder across a stop and
# start. Last, removal keeps the configuration and the account, and purge
# the account only.
set -euo pipefail
build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
src=${ORVANE_SOURCE_DIR:?ORVANE_SOURCE_DIR is not set}
source "$src/tests/e2e/xlib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "program_package: skipped: installing into a root of its own and starting the program as the service's user need root"
  exit 77
fi
started=$(date +%s.%N)
# dpkg looks for ldconfig and start-stop-daemon in root's folders, which a
# bare environment (env -i PATH=/usr/bin:/bin) leaves out.
for dir in /usr/local/sbin /usr/sbin /sbin; do
  case ":$PATH:" in *":$dir:"*) ;; *) PATH=$PATH:$dir ;; esac
done
export PATH

work=$build/package-test
rm -rf "$work"
mkdir -p "$work"

# --- the package --------------------------------------------------------
deb=$(bash "$src/scripts/package" "$build/package-build" 2>"$work/package.log") ||
  { tail -n 30 "$work/package.log" >&2; fail "scripts/package failed"; }
[ -f "$deb" ] || fail "scripts/package printed '$deb', which is no file"
# It built what the package holds and nothing else (no simulator, benchmark
# or test).
built=$(sed -n 's/.*Built target \([^ ]*\).*/\1/p' "$work/package.log" | sort -u | paste -sd' ')
expect_eq "targets scripts/package built" \
  "orvane orvane_core orvane_docs orvane_package_contents orvane_theme orvane_translations" "$built"

field() { dpkg-deb --field "$deb" "$1"; }
project_version=$(sed -n 's/^project(orvane VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
expect_eq "Package" orvane "$(field Package)"
expect_eq "Architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
case $(field Version) in "$project_version" | "$project_version"+*) ;; *) fail "Version $(field Version) is not of $project_version" ;; esac
for f in Maintainer Section Priority Description; do [ -n "$(field $f)" ] || fail "no $f field"; done
depends=$(field Depends)
for lib in libc6 libeina1a libecore1 libecore-file1 libevas1 libeeze1 libelementary1; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends does not name $lib (the program links it): $depends"
done
grep -q "systemd | systemd-sysusers" <<<"$depends" || fail "Depends does not name what makes the account: $depends"

dpkg-deb --control "$deb" "$work/control"
for s in postinst prerm postrm; do [ -x "$work/control/$s" ] || fail "no executable $s"; done
expect_eq "conffiles" "/etc/default/orvane" "$(cat "$work/control/conffiles")"

# Every file, its owner and mode: nothing more, nothing less.
mapfile -t langs < <(grep -v '^#' "$src/po/LINGUAS" | sed 's/[[:space:]]//g' | grep .)
want=(./etc/default/orvane ./lib/systemd/system/orvane.service ./usr/bin/orvane
  ./usr/lib/sysusers.d/orvane.conf ./usr/share/doc/orvane/changelog.gz ./usr/share/doc/orvane/copyright
  ./usr/share/doc/orvane/examples/orvane-fb.conf ./usr/share/man/man1/orvane.1.gz
  ./usr/share/orvane/themes/default.edj)
for l in "${langs[@]}"; do want+=("./usr/share/locale/$l/LC_MESSAGES/orvane.mo"); done
dpkg-deb --contents "$deb" >"$work/contents"
expect_eq "files of the package" "$(printf '%s\n' "${want[@]}" | sort)" \
  "$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort)"
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/contents" || fail "files not owned by root"
expect_eq "mode of usr/bin/orvane" "-rwxr-xr-x" "$(awk '$6 == "./usr/bin/orvane" { print $1 }' "$work/contents")"
awk '$1 !~ /^d/ && $6 != "./usr/bin/orvane" && $1 != "-rw-r--r--" { print; bad = 1 } END { exit bad }' "$work/contents" ||
  fail "a data file is not -rw-r--r--"

# lintian fails on errors only; its warnings are counted and shown.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian reports errors (or could not check the package)"; }
lintian_warnings=$(grep -c '^W:' "$work/lintian.txt" || true)
grep '^W:' "$work/lintian.txt" || true

# --- installed into a root of its own -------------------------------------
# Its dpkg database lists this machine's packages, so the dependencies are
# checked against what is installed here; the maintainer scripts run on
# this machine with DPKG_ROOT set.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log" >&2; fail "dpkg could not install the package"; }
expect_eq "status after install" "install ok installed" "$(dpkg --root="$root" -s orvane | sed -n 's/^Status: //p')"

IFS=: read -r name _ uid gid _ home shell < <(grep '^orvane:' "$root/etc/passwd") || fail "install made no user orvane"
[ "$uid" -gt 0 ] && [ "$uid" -lt 1000 ] || fail "orvane has uid $uid, not a system user's"
expect_eq "orvane's group" "orvane:x:$gid:" "$(grep "^orvane:" "$root/etc/group")"
expect_eq "orvane's shell" /usr/sbin/nologin "$shell"
expect_eq "orvane's home" /nonexistent "$home"
# The groups systemd gives the unit's user: its own, and every group that
# lists it as a member (none).
supplementary=$gid
while IFS=: read -r g _ id members; do
  [ "$g" != orvane ] && [[ ",$members," == *",orvane,"* ]] && supplementary+=",$id"
done <"$root/etc/group"
expect_eq "orvane's groups" "$gid" "$supplementary"
expect_eq "service enabled" /lib/systemd/system/orvane.service \
  "$(readlink "$root/etc/systemd/system/graphical.target.wants/orvane.service" || true)"

# --- the unit ----------------------------------------------------------------
unit=$root/lib/systemd/system/orvane.service
setting() { sed -n "s/^$1=//p" "$unit"; }
expect_eq "User=" orvane "$(setting User)"
expect_eq "Group=" orvane "$(setting Group)"
expect_eq "NoNewPrivileges=" yes "$(setting NoNewPrivileges)"
expect_eq "CapabilityBoundingSet=" "" "$(setting CapabilityBoundingSet)"
expect_eq "AmbientCapabilities=" "" "$(setting AmbientCapabilities)"
grep -qx 'CapabilityBoundingSet=' "$unit" || fail "the unit does not empty the capability bounding set"
expect_eq "UnsetEnvironment=" "ORVANE_USER ORVANE_GROUP" "$(setting UnsetEnvironment)"
expect_eq "EnvironmentFile=" /etc/default/orvane "$(setting EnvironmentFile)"
if grep -Eq '^(ORVANE_USER|ORVANE_GROUP)=' "$root/etc/default/orvane"; then
  fail "the environment file sets ORVANE_USER or ORVANE_GROUP"
fi
exec_start=$(setting ExecStart)
expect_eq "ExecStart=" /usr/bin/orvane "$exec_start"

# In a mount namespace of its own, the installed /usr lies over this
# machine's: the program, theme and catalogue are where the program was
# built to find them. Mounts there must not reach this machine's own
# namespace, which needs private propagation on /; a root whose / is not a
# mount point (a plain chroot) cannot give it.
if ! unshare_err=$(unshare --mount --propagation private -- true 2>&1); then
  echo "program_package: skipped: the installed tree needs a mount namespace with private propagation," \
    "and unshare cannot make one here ($unshare_err); in a chroot, make its / a mount point first" \
    "(mount --bind DIR DIR)"
  exit 77
fi
installed=(unshare --mount --propagation private -- /bin/sh -c
  'mount -t overlay overlay -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$root")
installed() { "${installed[@]}" "$@"; }
installed test -x /usr/bin/orvane || fail "no /usr/bin/orvane in the installed tree"
# The unit names its manual page, which the package holds (above); verify
# does not look for it, so that it passes where man is not installed.
grep -qx 'Documentation=man:orvane(1)' "$unit" || fail "the unit does not name its manual page: $(setting Documentation)"
installed systemd-analyze verify --man=no "$unit" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log" >&2; fail "systemd-analyze verify fails on the unit"; }
[ ! -s "$work/verify.log" ] || { cat "$work/verify.log" >&2; fail "systemd-analyze verify warns about the unit"; }
exposure_of() {
  systemd-analyze security --offline=yes "$1" >"$2" 2>&1 || true
  sed -n 's/.*Overall exposure level for orvane.service: \([0-9.]*\).*/\1/p' "$2"
}
exposure=$(exposure_of "$unit" "$work/security.log")
[ -n "$exposure" ] || { cat "$work/security.log" >&2; fail "systemd-analyze security gave no exposure figure"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 1.0) }' || { grep '✗' "$work/security.log" >&2; fail "exposure $exposure is over 1.0"; }

# The framebuffer drop-in, beside the unit as a board puts it under
# /etc/systemd/system: verify reads it and finds nothing to say, it opens
# the framebuffer and the input devices and nothing else, and the unit stays
# as confined.
fb=$work/fb-unit
mkdir -p "$fb/orvane.service.d"
cp "$unit" "$fb/orvane.service"
cp "$root/usr/share/doc/orvane/examples/orvane-fb.conf" "$fb/orvane.service.d/"
installed systemd-analyze verify --man=no "$fb/orvane.service" >"$work/verify-fb.log" 2>&1 ||
  { cat "$work/verify-fb.log" >&2; fail "systemd-analyze verify fails on the unit with the framebuffer drop-in"; }
[ ! -s "$work/verify-fb.log" ] || { cat "$work/verify-fb.log" >&2; fail "systemd-analyze verify warns about the framebuffer drop-in"; }
dropin=$fb/orvane.service.d/orvane-fb.conf
expect_eq "the drop-in's environment" "ELM_DISPLAY=fb EVAS_FB_DEV=/dev/fb0" "$(sed -n 's/^Environment=//p' "$dropin")"
expect_eq "the drop-in's devices" "/dev/fb0 rw,char-input r" "$(sed -n 's/^DeviceAllow=//p' "$dropin" | paste -sd,)"
expect_eq "the drop-in's groups" "video input" "$(sed -n 's/^SupplementaryGroups=//p' "$dropin")"
grep -Eq '^(PrivateDevices|DevicePolicy|PrivateUsers|NoNewPrivileges|CapabilityBoundingSet)=' "$dropin" &&
  fail "the framebuffer drop-in loosens the unit's sandbox: $(grep -E '^(PrivateDevices|DevicePolicy|PrivateUsers|NoNewPrivileges|CapabilityBoundingSet)=' "$dropin")"
exposure_fb=$(exposure_of "$fb/orvane.service" "$work/security-fb.log")
[ -n "$exposure_fb" ] || { cat "$work/security-fb.log" >&2; fail "systemd-analyze security gave no exposure figure with the drop-in"; }
grep -q 'char-input:r /dev/fb0:rw' "$work/security-fb.log" ||
  { cat "$work/security-fb.log" >&2; fail "systemd-analyze security did not read the drop-in's DeviceAllow="; }
awk -v e="$exposure_fb" 'BEGIN { exit !(e <= 1.0) }' || { grep '✗' "$work/security-fb.log" >&2; fail "exposure with the drop-in $exposure_fb is over 1.0"; }

# The installed program gives the package's version.
expect_eq "orvane -V" "Version: $(field Version)" "$(installed env -i /usr/bin/orvane -V)"

# --- the installed program, started as the unit starts it --------------------
# A private bus that the service's user may join, as the system bus lets
# it. That user has no account on this machine, and the bus refuses a user
# it cannot look up: here clients join anonymously.
sed 's|<auth>EXTERNAL</auth>|<auth>ANONYMOUS</auth>\n  <allow_anonymous/>|' "$src/tests/dbus-test.conf" >"$work/bus.conf"
grep -q '<allow_anonymous/>' "$work/bus.conf" || fail "the test bus configuration has no EXTERNAL line to replace"
e2e_run_bus "$work/bus.conf" || fail "the private bus did not start"
export DBUS_SYSTEM_BUS_ADDRESS=$E2E_BUS_ADDRESS
e2e_start_sim "$build" "$work" || fail "orvane-sim did not get ready"

# The environment systemd gives it: the unit's Environment=, then the
# environment file, less UnsetEnvironment=; %t and %C are the runtime and
# cache folders, made for the service's user as RuntimeDirectory= and
# CacheDirectory= make them; %S the state folder (StateDirectory=).
# What the service's user reads or writes lies in a folder it can reach,
# whatever the folders above the build allow (a clone under /root is 0700).
reach=$(mktemp -d /tmp/orvane-package-XXXXXX)
chmod 0755 "$reach"
trap 'e2e_cleanup; rm -rf "$reach"' EXIT
expect_eq "StateDirectory=" orvane "$(setting StateDirectory)"
mkdir -p "$reach/run/orvane" "$reach/cache/orvane" "$reach/state/orvane"
chown "$uid:$gid" "$reach/run/orvane" "$reach/cache/orvane" "$reach/state/orvane"
declare -A envs=()
for assignment in $(setting Environment); do
  assignment=${assignment//%t/$reach/run}
  assignment=${assignment//%C/$reach/cache}
  assignment=${assignment//%S/$reach/state}
  envs[${assignment%%=*}]=${assignment#*=}
done
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  envs[${line%%=*}]=${line#*=}
done <"$root/etc/default/orvane"
for v in $(setting UnsetEnvironment); do unset "envs[$v]"; done
[ -n "${envs[DISPLAY]:-}" ] || fail "the environment file sets no DISPLAY"
[ -n "${envs[ORVANE_INTERNAL_STORAGE]:-}" ] || fail "the environment file sets no ORVANE_INTERNAL_STORAGE"
env_args=(PATH=/usr/bin:/bin)
for k in "${!envs[@]}"; do env_args+=("$k=${envs[$k]}"); done
# What the test adds: the engine without a screen, the bus, the language,
# and the shim that writes down the texts set on widgets.
texts=$reach/texts
cp "$build/tests/liborvane_text_shim.so" "$reach/"
: >"$texts"
chown "$uid:$gid" "$texts"
env_args+=(ELM_ENGINE=buffer LANGUAGE=nl LC_ALL=C.UTF-8 "DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
  ECORE_NO_SYSTEM_MODULES=1 EINA_LOG_BACKTRACE=-1 "ORVANE_TEXT_LOG=$texts"
  "LD_PRELOAD=$reach/liborvane_text_shim.so")

# The unit's User=, Group=, groups, NoNewPrivileges=yes and empty
# capability sets; MemoryDenyWriteExecute=yes where the kernel has a switch
# for it (PR_SET_MDWE, Linux 6.3).
as_service=(setpriv --reuid="$uid" --regid="$gid" --groups="$supplementary" --no-new-privs
  --bounding-set=-all --inh-caps=-all --ambient-caps=-all)
cat >"$reach/mdwe.py" <<'EOF'
import ctypes, os, sys
if ctypes.CDLL(None, use_errno=True).prctl(65, 1, 0, 0, 0) != 0:
    sys.exit("no PR_SET_MDWE: " + os.strerror(ctypes.get_errno()))
os.execv(sys.argv[1], sys.argv[1:])
EOF
mdwe=()
if [ "$(setting MemoryDenyWriteExecute)" = yes ]; then
  if /usr/bin/python3 "$reach/mdwe.py" /bin/true 2>/dev/null; then
    mdwe=(/usr/bin/python3 "$reach/mdwe.py")
  else
    echo "note: this kernel cannot refuse writable executable memory to one process; run without it"
  fi
fi

# Each command execs the next: the process started here becomes orvane.
"${installed[@]}" env -i "${env_args[@]}" "${as_service[@]}" "${mdwe[@]}" "$exec_start" -v \
  >"$work/orvane.out" 2>"$work/orvane.err" &
app=$!
E2E_PIDS+=($app)

# The Dutch captions of the first page, as the installed catalogue has them.
dutch() {
  /usr/bin/python3 -c 'import gettext, sys; print(gettext.GNUTranslations(open(sys.argv[1], "rb")).gettext(sys.argv[2]))' \
    "$root/usr/share/locale/nl/LC_MESSAGES/orvane.mo" "$1"
}
for caption in Continue PRINT; do
  nl=$(dutch "$caption")
  [ "$nl" != "$caption" ] || fail "the installed catalogue does not translate '$caption'"
  for i in $(seq 100); do grep -qxF -- "-	$nl" "$texts" && break; sleep 0.1; done
  grep -qxF -- "-	$nl" "$texts" || { cat "$texts" >&2; fail "the installed program did not show '$nl' ('$caption')"; }
  grep -qxF -- "-	$caption" "$texts" && fail "the installed program showed '$caption' untranslated"
done
grep -qF "app data dir: /usr/share/orvane/themes/default.edj" "$work/orvane.err" ||
  fail "the installed program did not take its theme from /usr/share/orvane"
for i in $(seq 50); do [ "$(sim_count getAvailableProcedures)" -ge 1 ] && break; sleep 0.1; done
[ "$(sim_count getAvailableProcedures)" -ge 1 ] || fail "the installed program did not call the simulated printer"

# While it runs: the service's user and group in all four ids, no other
# group, no capability, no new privileges.
kill -0 "$app" 2>/dev/null || fail "the installed program is not running"
expect_eq "the program" orvane "$(cat "/proc/$app/comm")"
status=/proc/$app/status
value() { awk -v k="$1:" '$1 == k { $1 = ""; sub(/^[ \t]+/, ""); print }' "$status"; }
expect_eq "Uid" "$uid $uid $uid $uid" "$(value Uid | tr -s '\t ' ' ')"
expect_eq "Gid" "$gid $gid $gid $gid" "$(value Gid | tr -s '\t ' ' ')"
for g in $(value Groups); do [ "$g" = "$gid" ] || fail "the program is in group $g besides its own"; done
for c in CapInh CapPrm CapEff CapBnd CapAmb; do expect_eq "$c" 0000000000000000 "$(value $c)"; done
expect_eq "NoNewPrivs" 1 "$(value NoNewPrivs)"

# No way back: under the same settings a set-user-ID root program runs as
# the service's user, and asking for uid 0 is refused.
# (Without those settings the same program gives root, unless the build
# folder is mounted nosuid.)
cp /usr/bin/id "$reach/id-suid"
chmod 4755 "$reach/id-suid"
if [ "$(setpriv --reuid="$uid" --regid="$gid" --clear-groups "$reach/id-suid" -u)" = 0 ]; then
  expect_eq "uid through a set-user-ID root program" "$uid" "$("${as_service[@]}" "$reach/id-suid" -u)"
else
  echo "note: set-user-ID programs do not work under $reach; that check is left out"
fi
"${as_service[@]}" /usr/bin/python3 -c 'import os; os.setuid(0)' 2>/dev/null &&
  fail "a process with the service's settings became root"

kill "$app"
wait "$app" 2>/dev/null || true

# --- the user's choice outlives a restart of the service ----------------------
# The installed program as the service starts it, now in a real window: the
# sort row of the internal storage switches to newest first; the service is
# stopped (its runtime folder goes, as systemd removes it) and started
# again, and the file page opens newest first.
store=$reach/store
mkdir -m 755 "$store"
printf 'G28\n' >"$store/a_cube.gcode"
printf 'G28\n' >"$store/b_gear.gcode"
chmod 644 "$store"/*.gcode
e2e_start_x
window_args=()
for a in "${env_args[@]}"; do
  case $a in ELM_ENGINE=* | DISPLAY=* | ORVANE_INTERNAL_STORAGE=*) ;; *) window_args+=("$a") ;; esac
done
window_args+=("DISPLAY=$DISPLAY" "ORVANE_INTERNAL_STORAGE=$store")
service_run() {
  : >"$texts"
  "${installed[@]}" env -i "${window_args[@]}" "${as_service[@]}" "${mdwe[@]}" "$exec_start" -v \
    >"$work/orvane-window.out" 2>"$work/orvane-window.err" &
  app=$!
  E2E_PIDS+=($app)
  E2E_WIN=$(e2e_wait_window) || fail "the installed program opened no window"
  timeout 10 xdotool windowactivate --sync "$E2E_WIN" >/dev/null 2>&1 || true
  wait_text "$(dutch Continue)" || fail "the installed program did not show its first page in the window"
}
service_stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  rm -rf "$reach/run/orvane"   # RuntimeDirectory= goes with the service
  mkdir -p "$reach/run/orvane"
  chown "$uid:$gid" "$reach/run/orvane"
}
wait_text() { local i; for i in $(seq 100); do grep -qxF -- "-	$1" "$texts" && return 0; sleep 0.1; done; return 1; }
open_storage() {
  press                                  # the start-up wizard
  press                                  # PRINT: with no medium, the internal storage
  wait_text "$(dutch "$1")" || { cat "$texts" >&2; fail "the file page did not show '$(dutch "$1")' ($1)"; }
}
settings_file=$reach/state/orvane/orvane/settings
service_run
open_storage "Sort: A-Z"
knob_next 5                              # past Return and both files: the sort row, the last
press
wait_text "$(dutch "Sort: newest first")" || fail "the sort row did not switch"
expect_eq "the settings file in the state folder" "file_order=newest" "$(cat "$settings_file" 2>/dev/null)"
service_stop
service_run
open_storage "Sort: newest first"
service_stop

# --- removed, then purged ---------------------------------------------------
dpkg_root --remove orvane >"$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log" >&2; fail "dpkg could not remove the package"; }
expect_eq "status after removal" "deinstall ok config-files" "$(dpkg --root="$root" -s orvane | sed -n 's/^Status: //p')"
for f in "${want[@]}"; do
  [ "$f" = ./etc/default/orvane ] && continue
  [ ! -e "$root/$f" ] || fail "removal left $f"
done
[ -f "$root/etc/default/orvane" ] || fail "removal took the configuration"
grep -q '^orvane:' "$root/etc/passwd" || fail "removal took the account"
dpkg_root --purge orvane >"$work/dpkg-purge.log" 2>&1 || { cat "$work/dpkg-purge.log" >&2; fail "dpkg could not purge the package"; }
[ ! -e "$root/etc/default/orvane" ] || fail "purge left the configuration"
[ ! -e "$root/etc/systemd/system/graphical.target.wants/orvane.service" ] || fail "purge left the service enabled"
[ ! -e "$root/etc/systemd/system/orvane.service" ] || fail "purge left the service masked"
grep -q '^orvane:' "$root/etc/passwd" || fail "purge took the account"

seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "program_package: ok ($(basename "$deb"), $(stat -c %s "$deb") bytes; lintian: $lintian_warnings warnings;" \
  "exposure $exposure; writable executable memory $([ ${#mdwe[@]} -gt 0 ] && echo refused || echo not refused); $seconds s)"
