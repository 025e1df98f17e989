# shellcheck shell=bash
# Sourced by scripts that run the real program with sound: the private session of session.sh,
# started piece by piece (a folder of its own for HOME and the XDG folders, a sound server of its
# own, PulseAudio or PipeWire as BRIVANDO_SOUND_SERVER says, whose sink SOUND_SINK names, an Xvfb
# server of its own, openbox). Everything started is ended, and the folder removed, when the
# script exits.
#
#   source sound-session.sh; start_sound_server; start_x_server; start_window_manager

# shellcheck source=session.sh
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
