#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program through its
# bin/brivando link.
#   install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -L "$prefix/bin/brivando"
test -x "$prefix/lib/brivando/brivando"
ls "$prefix/lib/brivando/Canciones/"*.mid >/dev/null
test -f "$prefix/share/applications/org.example.brivando.desktop"
test -f "$prefix/share/icons/hicolor/scalable/apps/brivando.svg"
test -f "$prefix/share/icons/hicolor/48x48/apps/brivando.png"
desktop-file-validate "$prefix/share/applications/org.example.brivando.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.brivando.metainfo.xml"

python3 "$(dirname "$0")/installed_e2e.py" "$prefix/bin/brivando"
