#!/bin/bash
# Runs a command with a private sound server of its own as the default sound server, and ends
# the server afterwards: PulseAudio with a null sink, or PipeWire with
# BRIVANDO_SOUND_SERVER=pipewire; SOUND_SINK names the sink.
#
# Usage: with_sound_server.sh <command> [arguments...]
set -euo pipefail

# shellcheck source=../e2e/sound-session.sh
source "$(dirname "$0")/../e2e/sound-session.sh"
start_sound_server
"$@"
