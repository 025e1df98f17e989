#!/bin/bash
# The real program ends after File > Exit or its close box whatever its sound server does: one
# that accepts the connection and never answers, and one stopped (SIGSTOP) in the middle of a
# song. Neither server answers before the program has ended, so a program that waited on its
# server would never end; the limit only keeps a failing run short, far above the half second
# the program takes even on a busy machine. How soon it ends is a benchmark's
# (bench/music/exit_time.sh), which reads the times this prints. Runs on an X server of its own
# with openbox, whose close box is used.
#
# Usage: e2e_exit.sh <path of the brivando program> [limit in ms, 20000 by default]
set -euo pipefail

program=$1
readonly exit_limit_ms=${2:-20000}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }

# How long the program may take to reach its sound server on a busy machine: far above the
# fraction of a second it takes.
readonly answer_limit_seconds=20

# shellcheck source=../e2e/sound-session.sh
source "$(dirname "$0")/../e2e/sound-session.sh"
start_x_server
start_window_manager

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

now_ms() { date +%s%3N; }

# The window's client area on the screen, without the frame openbox puts round it.
client_origin() { # window
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        END { print x, y }'
}

# How many windows of a program show, its menus included.
windows_shown() { # pid
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}
more_windows_than() { # pid, count
    (($(windows_shown "$1") > $2))
}

file_exit() { # window
    local x y pid shown
    read -r x y < <(client_origin "$1")
    pid=$(xdotool getwindowpid "$1")
    shown=$(windows_shown "$pid")
    xdotool mousemove --sync $((x + 12)) $((y + 10)) click 1
    # Once the File menu shows, it takes the keys. Up from its top wraps round to its last
    # item, Exit.
    wait_for 10 more_windows_than "$pid" "$shown" || fail "the File menu did not open"
    xdotool key Up Return
}

close_box() { # window
    wmctrl -i -c "$1"
}

# Starts the program, waits until its start-up song has reached the sound server, closes it
# the given way and checks how long it takes to end and how.
check_exit() { # description, way to close, test that the song reached the server (given a pid)
    local description=$1 close=$2 reached=$3
    "$program" >"$work/program.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local window
    window=$(window_of "$answer_limit_seconds" "$pid" Brivando) || { fail "$description"; return; }
    wait_for "$answer_limit_seconds" "$reached" "$pid" ||
        { fail "$description: the start-up song never reached the sound server"; }
    "$close" "$window"
    local start
    start=$(now_ms)
    while kill -0 "$pid" 2>/dev/null && (($(now_ms) - start < exit_limit_ms)); do
        sleep 0.01
    done
    local elapsed=$(($(now_ms) - start))
    if kill -0 "$pid" 2>/dev/null; then
        fail "$description: still running $elapsed ms after closing"
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null || true
        return
    fi
    local status=0
    wait "$pid" || status=$?
    echo "$description: ended after $elapsed ms with status $status"
    ((status == 0)) || { fail "$description: exit status $status"; cat "$work/program.log" >&2; }
}

# A server that accepts every connection and never says a word. It counts the connections it
# has held, one line each.
silent_socket=$work/silent-server
connections=$work/silent-connections
python3 - "$silent_socket" "$connections" <<'PYTHON' &
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
held = []
while True:
    held.append(server.accept()[0])
    with open(sys.argv[2], "a") as count:
        count.write("connected\n")
PYTHON
pids+=($!)
wait_for 10 test -S "$silent_socket" || { echo "the silent server did not start" >&2; exit 1; }
: >"$connections"
# One more connection than before this start of the program.
connected_before=0
silent_server_reached() { (($(wc -l <"$connections") > connected_before)); } # pid
export PULSE_SERVER=unix:$silent_socket
check_exit "silent sound server, File > Exit" file_exit silent_server_reached
connected_before=$(wc -l <"$connections")
check_exit "silent sound server, close box" close_box silent_server_reached
unset PULSE_SERVER

# The stream of the program started last, as the server lists it: an earlier one's may linger
# while the server catches up.
stream_shown() { # pid
    pactl list sink-inputs | grep -qF "application.process.id = \"$1\""
}

# A real server, stopped once the song plays; it goes on afterwards so that it can be ended.
start_sound_server
server_pid=${pids[-1]}
stopped_server() { # window, way to close
    kill -STOP "$server_pid"
    sleep 0.5
    "$2" "$1"
}
stop_then_exit() { stopped_server "$1" file_exit; }
stop_then_close() { stopped_server "$1" close_box; }
check_exit "sound server stopped mid-song, File > Exit" stop_then_exit stream_shown
kill -CONT "$server_pid"
check_exit "sound server stopped mid-song, close box" stop_then_close stream_shown
kill -CONT "$server_pid"

((failures == 0)) || exit 1
echo "PASS"
