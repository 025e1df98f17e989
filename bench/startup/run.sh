#!/usr/bin/env bash
# Runs the start-up benchmark in a private Xvfb with a pinned environment (no desktop theme,
# scale 1). The game is copied to a folder without songs, so it starts without music.
#   run.sh STARTUP_BENCH GAME BASELINE [runs] [idle-seconds]
set -euo pipefail
bench="$1" game="$2" baseline="$3"
shift 3

work="$(mktemp -d)"
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$game" "$work/brivando"

# Xvfb picks a free display and writes its number once it accepts clients. -noreset: the server
# must not reset between two runs, or a run starting during the reset would fail to connect.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do grep -q . "$work/display" && break; sleep 0.05; done
display=":$(head -n 1 "$work/display")"

env -i PATH="$PATH" DISPLAY="$display" HOME="$work" XDG_DATA_HOME="$work/data" \
    XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 \
    "$bench" "$work/brivando" "$baseline" "$@"
