#!/bin/bash
# End-to-end check of the background music: the real program plays into a PulseAudio null sink
# of its own, on an X server of its own; the sink's monitor must carry music, and silence once
# Audio > Stop Song has been clicked.
#
# Usage: e2e_music.sh <path of the brivando program>
set -euo pipefail

program=$1
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }

readonly record_seconds=2
readonly music_rms=0.001    # -60 dBFS: the quietest song passage lies well above it
readonly silence_rms=0.0001
readonly startup_seconds=3

# shellcheck source=../e2e/sound-session.sh
source "$(dirname "$0")/../e2e/sound-session.sh"
start_sound_server
start_x_server

# RMS of the sink's monitor over a few seconds, full scale 1.
monitor_rms() {
    timeout "$record_seconds" parec --latency-msec=20 -d test.monitor --raw \
        --format=s16le --rate=44100 --channels=2 >"$work/recording.raw" || true
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/recording.raw" -n stat 2>&1 |
        awk '/RMS +amplitude/ { print $3 }'
}

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
window=$(xdotool search --sync --onlyvisible --name '^Brivando$' | head -n 1)
sleep "$startup_seconds"

rms=$(monitor_rms)
echo "while playing: RMS $rms"
above "${rms:-0}" "$music_rms" || { echo "FAIL: no music at start-up" >&2; exit 1; }

# Audio > Stop Song. The captions have no access keys, so open File with a click at the left of
# the menu bar and step right to Audio. Going up from the top of a menu wraps round to its
# bottom, so n steps up reach the same item whether or not the first one starts highlighted:
# 1 "Select Song...", 2 "Stop Song" (the separator is skipped), 3 "Play Random Song",
# 4 "Play/Restart Default Song".
eval "$(xdotool getwindowgeometry --shell "$window")"
audio_menu() { # number of steps up from the top of the Audio menu
    xdotool mousemove --sync $((X + 12)) $((Y + 10)) click 1
    sleep 0.3
    xdotool key --delay 150 Right $(printf 'Up %.0s' $(seq "$1")) Return
    sleep 1
}
audio_menu 2

rms=$(monitor_rms)
echo "after Stop Song: RMS $rms"
above "${rms:-1}" "$silence_rms" && { echo "FAIL: music goes on after Stop Song" >&2; exit 1; }

# Audio > Play/Restart Default Song brings it back: the silence came from Stop Song.
audio_menu 4
rms=$(monitor_rms)
echo "after Play/Restart Default Song: RMS $rms"
above "${rms:-0}" "$music_rms" || { echo "FAIL: no music after Play/Restart Default Song" >&2; exit 1; }

kill -0 "$program_pid" || { echo "FAIL: the program ended" >&2; cat "$work/program.log" >&2; exit 1; }
if [[ -s $work/program.log ]]; then
    echo "program output:" && cat "$work/program.log"
fi
echo "PASS"
