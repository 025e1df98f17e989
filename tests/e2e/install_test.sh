#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks where everything lands and that the
# desktop metadata is valid, and starts the installed program through its bin/brivando link.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
# A prefix shaped like /usr, so AppStream can check the tree as a system would have it.
prefix="$root/usr"

cmake --install "$build" --prefix "$prefix" >/dev/null
test "$(readlink "$prefix/bin/brivando")" = ../lib/brivando/brivando
test -x "$prefix/lib/brivando/brivando"
ls "$prefix/lib/brivando/Canciones/"*.mid >/dev/null
test -f "$prefix/share/icons/hicolor/scalable/apps/brivando.svg"
test -f "$prefix/share/icons/hicolor/48x48/apps/brivando.png"
test -f "$prefix/share/doc/brivando/copyright"
gzip --test "$prefix/share/doc/brivando/changelog.gz" "$prefix/share/man/man6/brivando.6.gz"
# The manual page formats without a warning from groff.
test -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man6/brivando.6.gz" 2>&1 >/dev/null)"

desktop-file-validate "$prefix/share/applications/org.example.brivando.desktop"
# Menus file it among the card games as well as the board games.
grep -qx 'Categories=Game;.*CardGame;.*' "$prefix/share/applications/org.example.brivando.desktop"
# The whole tree: the metainfo, pedantic notes included, and the desktop entry it launches.
appstreamcli validate-tree --pedantic --no-net "$root"

python3 "$(dirname "$0")/installed_e2e.py" "$prefix/bin/brivando"
