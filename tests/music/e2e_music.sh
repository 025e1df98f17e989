#!/bin/bash
# End-to-end check of the background music: the real program plays into a sound server of its
# own (PulseAudio, or PipeWire with BRIVANDO_SOUND_SERVER=pipewire), on an X server of its own;
# the sink's monitor must carry music, and fall silent soon after Audio > Stop Song (about a
# tenth of a second here; the check allows ten times that, so that it holds on a busy machine).
#
# Usage: e2e_music.sh <path of the brivando program>
set -euo pipefail

program=$1
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }

readonly record_seconds=2
# A recording from PipeWire's monitor takes about 2 s to start delivering: each one waits for
# its samples rather than for the clock.
readonly record_limit_seconds=20
readonly music_rms=0.001    # -60 dBFS: the quietest song passage lies well above it
readonly silence_rms=0.0001
readonly stop_limit_ms=1000
# How long the program may take to show its stream, or a menu, on a busy machine: far above the
# fraction of a second they take.
readonly answer_limit_seconds=20

# shellcheck source=../e2e/sound-session.sh
source "$(dirname "$0")/../e2e/sound-session.sh"
start_sound_server
start_x_server

recorded() { # file, bytes
    (($(stat -c %s "$1") >= $2))
}

# RMS of the sink's monitor over a few seconds, full scale 1. Each recording has a file of its
# own, empty from the start: the wait for its samples can never read an earlier recording's. A
# recording that never delivers them fails the test, so that silence is never taken for a
# recording that did not happen.
monitor_rms() {
    local bytes=$((record_seconds * 44100 * 4)) recording
    recording=$(mktemp "$work/recording.XXXXXX")
    parec --latency-msec=20 -d "$SOUND_SINK.monitor" --raw --format=s16le --rate=44100 \
        --channels=2 >"$recording" &
    local recorder=$!
    local status=0
    wait_for "$record_limit_seconds" recorded "$recording" "$bytes" || status=$?
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
    if ((status != 0)); then
        echo "FAIL: the sink's monitor gave $(stat -c %s "$recording") of $bytes bytes in" \
            "$record_limit_seconds s" >&2
        return 1
    fi
    head -c "$bytes" "$recording" |
        sox -t raw -r 44100 -e signed -b 16 -c 2 - -n stat 2>&1 |
        awk '/RMS +amplitude/ { print $3 }'
}

# Whether the program's stream is playing into the sound server, as its volume mixer lists it.
program_streams() {
    pactl list sink-inputs | grep -c 'application.name = "Brivando"'
}
stream_shown() { (($(program_streams) > 0)); }
stream_gone() { (($(program_streams) == 0)); }

above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
window=$(window_of "$answer_limit_seconds" "$program_pid" Brivando) || exit 1
wait_for "$answer_limit_seconds" stream_shown || { echo "FAIL: no stream at start-up" >&2; exit 1; }

rms=$(monitor_rms)
echo "while playing: RMS $rms"
above "${rms:-0}" "$music_rms" || { echo "FAIL: no music at start-up" >&2; exit 1; }
# The desktop's volume mixer shows the stream by these.
streams=$(pactl list sink-inputs)
for property in 'application.name = "Brivando"' 'application.icon_name = "brivando"' \
    'media.role = "game"'; do
    grep -qF "$property" <<<"$streams" || { echo "FAIL: the stream lacks $property" >&2; echo "$streams" >&2; exit 1; }
done

# Audio > Stop Song. The captions have no access keys, so open File with a click at the left of
# the menu bar and step right to Audio. Going up from the top of a menu wraps round to its
# bottom, so n steps up reach the same item whether or not the first one starts highlighted:
# 1 "Select Song...", 2 "Stop Song" (the separator is skipped), 3 "Play Random Song",
# 4 "Play/Restart Default Song".
eval "$(xdotool getwindowgeometry --shell "$window")"
# How many windows of the program show, its menus included.
windows_shown() { xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
more_windows_than() { (($(windows_shown) > $1)); }
# Opens the File menu and waits until it shows: keys sent before would reach the board.
open_file_menu() {
    local shown
    shown=$(windows_shown)
    xdotool mousemove --sync $((X + 12)) $((Y + 10)) click 1
    wait_for "$answer_limit_seconds" more_windows_than "$shown" ||
        { echo "FAIL: the File menu did not open" >&2; exit 1; }
}
audio_menu() { # number of steps up from the top of the Audio menu
    open_file_menu
    # Keys reach the open menu in order, so the Audio menu that Right opens takes the rest.
    xdotool key --delay 150 Right $(printf 'Up %.0s' $(seq "$1")) Return
}
# The recorder below opens the menu with these.
export -f wait_for windows_shown more_windows_than open_file_menu
export X Y program_pid answer_limit_seconds
# Stop Song, with the monitor recorded throughout: the time from the key that chooses it to the
# last sound that reaches the sink. A stream of zeros keeps the sink running once the program's
# own output has closed, so the monitor's samples arrive in step with the clock.
pacat --latency-msec=10 --raw --format=s16le --rate=44100 --channels=2 </dev/zero &
pids+=($!)
python3 - "$stop_limit_ms" <<'PYTHON' || exit 1
import array, os, select, subprocess, sys, time

limit_ms = int(sys.argv[1])
listen_after_seconds = 2 * limit_ms / 1000
sound_level = 4  # in 16-bit samples, -78 dBFS: anything louder counts as sound

monitor = os.environ["SOUND_SINK"] + ".monitor"
parec = subprocess.Popen(["parec", "--latency-msec=10", "-d", monitor, "--raw",
                          "--format=s16le", "--rate=44100", "--channels=2"],
                         stdout=subprocess.PIPE)
def read_until(deadline):
    last_sound = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([parec.stdout], [], [], 0.01)
        if ready:
            chunk = os.read(parec.stdout.fileno(), 4096)
            samples = array.array("h", chunk[: len(chunk) // 2 * 2])
            if any(abs(sample) >= sound_level for sample in samples):
                last_sound = time.monotonic()
    return last_sound

def wait_for_sound(limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if read_until(time.monotonic() + 0.1) is not None:
            return True
    return False

# The recording may take a while to start (PipeWire's does).
if not wait_for_sound(20):
    sys.exit("FAIL: no music before Stop Song")
# File, then right to Audio; two steps up from its top wrap round to Stop Song.
subprocess.run(["bash", "-c", 'open_file_menu && xdotool key --delay 150 Right Up Up'], check=True)
read_until(time.monotonic() + 0.3)
chosen = time.monotonic()
subprocess.run(["xdotool", "key", "Return"])
last_sound = read_until(chosen + listen_after_seconds)
parec.kill()
silent_after_ms = 0 if last_sound is None else (last_sound - chosen) * 1000
print(f"after Stop Song: the last sound reached the sink after {silent_after_ms:.0f} ms")
if silent_after_ms > limit_ms:
    sys.exit(f"FAIL: music goes on {silent_after_ms:.0f} ms after Stop Song (limit {limit_ms} ms)")
PYTHON
# The silence is measured once the program has let its stream go.
wait_for "$answer_limit_seconds" stream_gone || { echo "FAIL: the stream stays after Stop Song" >&2; exit 1; }

rms=$(monitor_rms)
echo "after Stop Song: RMS $rms"
above "${rms:-1}" "$silence_rms" && { echo "FAIL: music goes on after Stop Song" >&2; exit 1; }

# Audio > Play/Restart Default Song brings it back: the silence came from Stop Song.
audio_menu 4
wait_for "$answer_limit_seconds" stream_shown ||
    { echo "FAIL: no stream after Play/Restart Default Song" >&2; exit 1; }
rms=$(monitor_rms)
echo "after Play/Restart Default Song: RMS $rms"
above "${rms:-0}" "$music_rms" || { echo "FAIL: no music after Play/Restart Default Song" >&2; exit 1; }

# The sound server crashes and comes back while the song plays, as on a desktop after a crash
# or an update: the next song, Audio > Play Random Song, must reach the new server.
restart_sound_server
audio_menu 3
wait_for "$answer_limit_seconds" stream_shown ||
    { echo "FAIL: no stream on the sound server that came back" >&2; exit 1; }
rms=$(monitor_rms)
echo "after a restart of the sound server, Play Random Song: RMS $rms"
above "${rms:-0}" "$music_rms" || { echo "FAIL: no music after the sound server came back" >&2; exit 1; }

kill -0 "$program_pid" || { echo "FAIL: the program ended" >&2; cat "$work/program.log" >&2; exit 1; }
if [[ -s $work/program.log ]]; then
    echo "program output:" && cat "$work/program.log"
fi
echo "PASS"
