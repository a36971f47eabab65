#!/usr/bin/env bash
# The message catalogues as the build makes and installs them: every
# translation checks clean, covers every text of the template extracted from
# the sources, is compiled from the current .po, and is installed where the
# program looks for it.
set -euo pipefail
orvane=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

build=${ORVANE_BUILD_DIR:?ORVANE_BUILD_DIR is not set}
src=${ORVANE_SOURCE_DIR:?ORVANE_SOURCE_DIR is not set}
pot=$build/po/orvane.pot
[ -s "$pot" ] || fail "no template at $pot (build the orvane_pot target)"

ids=$(grep -c '^msgid ' "$pot")
ids=$((ids - 1))   # the header entry
[ "$ids" -gt 0 ] || fail "the template holds no texts"
grep -q '^msgid_plural ' "$pot" || fail "the template holds no plural texts"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mapfile -t langs < <(grep -v '^#' "$src/po/LINGUAS" | sed 's/[[:space:]]//g' | grep .)
[ "${#langs[@]}" -gt 0 ] || fail "po/LINGUAS names no language"

for lang in "${langs[@]}"; do
  po=$src/po/$lang.po
  mo=$build/share/locale/$lang/LC_MESSAGES/orvane.mo
  [ -f "$po" ] || fail "po/LINGUAS names $lang but there is no $po"

  # Clean means not even a warning: header, plural forms and format strings.
  msgfmt --check --output-file="$tmp/$lang.mo" "$po" 2>"$tmp/check" || { cat "$tmp/check"; fail "$lang.po does not check"; }
  [ ! -s "$tmp/check" ] || { cat "$tmp/check"; fail "msgfmt --check warns about $lang.po"; }
  grep -q '^"Plural-Forms: nplurals=' "$po" || fail "$lang.po has no plural forms header"

  # Every text of the template has a translation that is neither missing
  # nor fuzzy.
  msgcmp "$po" "$pot" 2>"$tmp/cmp" || { grep -v 'this message is not used' "$tmp/cmp" >&2 || true
    fail "$lang.po does not translate every text of the template (run the update-po target)"; }
  stats=$(msgfmt --statistics --output-file=/dev/null "$po" 2>&1)
  case $stats in *untranslated*|*fuzzy*) echo "note: $lang.po: $stats" ;; esac

  # The build tree holds the catalogue of the current .po.
  [ -f "$mo" ] || fail "no compiled catalogue at $mo"
  cmp -s <(msgunfmt "$mo") <(msgunfmt "$tmp/$lang.mo") || fail "$mo is not compiled from the current $lang.po"
done

# Installed where the program looks: the locale folder compiled into the
# binary is the install prefix's data directory plus /locale.
cache=$build/CMakeCache.txt
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$cache")
datadir=$(sed -n 's/^CMAKE_INSTALL_DATADIR:[A-Z]*=//p' "$cache")
datadir=${datadir:-share}
case $datadir in /*) localedir=$datadir/locale ;; *) localedir=$prefix/$datadir/locale ;; esac
grep -qaF "$localedir" "$orvane" || fail "the program does not look for catalogues in $localedir"

cmake --install "$build" --prefix "$tmp/root" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "install failed"; }
case $datadir in /*) fail "an absolute data directory cannot be installed under a test prefix" ;; esac
for lang in "${langs[@]}"; do
  installed=$tmp/root/$datadir/locale/$lang/LC_MESSAGES/orvane.mo
  [ -f "$installed" ] || fail "install put no $lang catalogue at $installed"
  cmp -s "$installed" "$build/share/locale/$lang/LC_MESSAGES/orvane.mo" || fail "installed $lang catalogue differs from the built one"
done

echo "program_translations: ok ($ids texts in the template; ${langs[*]} complete)"
