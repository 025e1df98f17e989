#!/bin/bash
# Runs a command with a private PulseAudio server of its own (a null sink named "test") as the
# default sound server, and ends the server afterwards.
#
# Usage: with_sound_server.sh <command> [arguments...]
set -euo pipefail

# shellcheck source=../e2e/sound-session.sh
source "$(dirname "$0")/../e2e/sound-session.sh"
start_sound_server
"$@"
