#!/usr/bin/env bash
# Runs the start-up benchmark in a private X session (tests/e2e/session.sh) with a pinned
# environment (no desktop theme, scale 1). The game is copied to a folder without songs, so it
# starts without music.
#   run.sh STARTUP_BENCH GAME BASELINE [runs] [idle-seconds] [ratio target] [RSS target MB]
set -euo pipefail
bench="$1" game="$2" baseline="$3"
shift 3

# shellcheck source=../../tests/e2e/session.sh
source "$(dirname "$0")/../../tests/e2e/session.sh"
start_x_server
cp "$game" "$work/brivando"

env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
    XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 \
    "$bench" "$work/brivando" "$baseline" "$@"
