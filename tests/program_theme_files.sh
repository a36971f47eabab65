#!/usr/bin/env bash
# The compiled theme as the build leaves it and as it is installed: readable
# by every account, so that a program that has dropped from root to its own
# account (ORVANE_USER) still loads it instead of the stock theme.
set -euo pipefail
orvane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
built=$build/share/orvane/themes/default.edj
[ -s "$built" ] || fail "no compiled theme at $built"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A restrictive umask, as a root shell may have: the install must not
# depend on it.
(umask 077 && cmake --install "$build" --prefix "$tmp/root" >"$tmp/install.log" 2>&1) ||
  { cat "$tmp/install.log"; fail "install failed"; }
datadir=$(sed -n 's/^CMAKE_INSTALL_DATADIR:[A-Z]*=//p' "$build/CMakeCache.txt")
installed=$tmp/root/${datadir:-share}/orvane/themes/default.edj
[ -f "$installed" ] || fail "install put no theme at $installed"
cmp -s "$installed" "$built" || fail "the installed theme differs from the built one"

for f in "$built" "$installed"; do
  mode=$(stat -c %a "$f")
  [ "$mode" = 644 ] || fail "$f has mode $mode, not 644"
done

# Read by another account, as the dropped program reads it (root only: it
# takes changing accounts). Where the build tree's folders are closed to
# that account (a build under /root), a copy with the file's mode stands in.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && getent passwd nobody >/dev/null; then
  as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
  probe=$built
  if ! "${as_nobody[@]}" test -x "$(dirname "$built")"; then
    chmod 755 "$tmp"
    probe=$tmp/probe.edj
    cp -p "$built" "$probe"
  fi
  "${as_nobody[@]}" head -c 16 "$probe" >/dev/null 2>&1 || fail "the account nobody cannot read $probe"
fi
echo "program_theme_files: ok"
