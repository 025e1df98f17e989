#!/bin/bash
# shellcheck shell=bash
# The one launcher of the private sessions the tests and benchmarks run the program in: a
# folder of its own for HOME and the XDG folders, an Xvfb server, optionally the openbox window
# manager, a D-Bus session bus, a sound server and a speech server of its own. Everything
# started is ended, and the folder removed, when the session ends.
#
# The sound server is the one BRIVANDO_SOUND_SERVER names:
#   pulseaudio (the default)  a PulseAudio daemon with a null sink named "test";
#   pipewire                  PipeWire as Debian 12's GNOME desktop runs it: pipewire,
#                             wireplumber and pipewire-pulse on a session bus of their own, the
#                             sink wireplumber makes when there is no device, "auto_null".
# Either way clients reach it through PulseAudio's protocol, and SOUND_SINK holds the sink's
# name (its monitor, "$SOUND_SINK.monitor", records what is played).
#
# Sourced by a script, which then starts what it needs; the session ends when the script exits:
#   source session.sh; start_sound_server; start_x_server; start_window_manager
# Run as a command:
#   session.sh [--window-manager] [--sound] [--pipewire] [--speech] [--session-bus]
#              [--size WIDTHxHEIGHT] -- COMMAND [ARGUMENT...]
#       runs the command in the session and ends with its status (--pipewire: --sound with
#       BRIVANDO_SOUND_SERVER=pipewire; --speech: --sound and speech-dispatcher, which screen
#       readers speak through);
#   session.sh [the same options] --serve
#       prints the path of a file that holds the session's environment (NAME=VALUE, each ended
#       by a NUL byte) once everything accepts clients, and keeps the session until its
#       standard input closes.

work=$(mktemp -d /tmp/brivando-session.XXXXXX)
pids=()
# The shell that owns the session. A child the script forks (a command started with &, or a
# subshell) carries these traps until it execs its program: signalled before that, it must end
# itself only, not the whole session.
session_shell=$BASHPID
cleanup() {
    [[ $BASHPID == "$session_shell" ]] || return 0
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal, the session still ends what it started.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# A pinned environment: no desktop platform theme or scaling, no outside display, sound server
# or session bus.
unset PULSE_SERVER QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR XDG_CURRENT_DESKTOP \
    DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY DISPLAY PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR \
    SOUND_SINK

wait_for() { # seconds, command...
    local tries=$(($1 * 10))
    shift
    until "$@" >/dev/null 2>&1; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# Prints the id of the first visible window titled exactly title once the program of pid shows
# it; fails, saying so, when the program ends first or shows none within the seconds.
window_of() { # seconds, pid, title
    local tries=$(($1 * 10)) window
    until window=$(xdotool search --onlyvisible --pid "$2" --name "^$3\$" 2>/dev/null | head -n 1) &&
        [[ -n $window ]]; do
        if ! kill -0 "$2" 2>/dev/null; then
            echo "the program ended before it showed its window '$3'" >&2
            return 1
        fi
        ((--tries > 0)) || { echo "no window '$3' within $1 s" >&2; return 1; }
        sleep 0.1
    done
    echo "$window"
}

# A D-Bus session bus of the session's own, as a desktop session has one: wireplumber needs it,
# and the accessibility bus of screen readers is found through it.
start_session_bus() {
    [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} ]] || return 0
    dbus-daemon --session --nofork --address="unix:path=$work/bus" --print-address=3 \
        3>"$work/bus-address" >"$work/dbus.log" 2>&1 &
    pids+=($!)
    # The address is written once the bus accepts clients.
    wait_for 10 grep -q . "$work/bus-address" ||
        { echo "dbus-daemon did not start" >&2; cat "$work/dbus.log" >&2; exit 1; }
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")
    export DBUS_SESSION_BUS_ADDRESS
}

# The sound server BRIVANDO_SOUND_SERVER names. Its process (pipewire-pulse for PipeWire, the
# one its clients talk to) is sound_server_pid, and the last in pids when this returns.
start_sound_server() {
    # A client that finds no server must not start one of its own (which would have no such
    # sink) while restart_sound_server has the server away.
    mkdir -p "$XDG_CONFIG_HOME/pulse"
    echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
    # The server's folder in the runtime folder, made before any client looks for the server:
    # a client (the readiness probe's pactl) makes it when it finds none, and pipewire-pulse,
    # which looks for it and then makes it, fails to start when a client makes it in between.
    mkdir -p -m 700 "$XDG_RUNTIME_DIR/pulse"
    case ${BRIVANDO_SOUND_SERVER:-pulseaudio} in
    pulseaudio) start_pulseaudio ;;
    pipewire) start_pipewire ;;
    *) echo "session.sh: no sound server named '$BRIVANDO_SOUND_SERVER'" >&2 && exit 2 ;;
    esac
}

# As root PulseAudio warns that it is meant for users; --system=no keeps it a per-user daemon
# in our runtime folder.
start_pulseaudio() {
    SOUND_SINK=test
    export SOUND_SINK
    pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --disallow-exit \
        --load="module-null-sink sink_name=$SOUND_SINK" --load=module-native-protocol-unix \
        >"$work/pulseaudio.log" 2>&1 &
    sound_server_pid=$!
    sound_server_pids=("$sound_server_pid")
    pids+=("$sound_server_pid")
    wait_for 10 pactl info || { echo "PulseAudio did not start" >&2; cat "$work/pulseaudio.log" >&2; exit 1; }
    pactl set-default-sink "$SOUND_SINK"
}

# pipewire first: wireplumber and pipewire-pulse connect to it once, at their start.
start_pipewire() {
    SOUND_SINK=auto_null
    export SOUND_SINK
    start_session_bus
    sound_server_pids=()
    local program
    for program in pipewire wireplumber pipewire-pulse; do
        "$program" >>"$work/pipewire.log" 2>&1 &
        sound_server_pids+=($!)
        pids+=($!)
        # Its socket file may be left from a server restart_sound_server ended: wait for an answer.
        if [[ $program == pipewire ]]; then
            wait_for 10 pw-cli info 0 ||
                { echo "pipewire did not start" >&2; cat "$work/pipewire.log" >&2; exit 1; }
        fi
    done
    sound_server_pid=${sound_server_pids[-1]}
    # Ready when the session manager has made the sink and made it the default.
    wait_for 20 eval 'pactl get-default-sink | grep -qx "$SOUND_SINK"' ||
        { echo "PipeWire did not start" >&2; cat "$work/pipewire.log" >&2; exit 1; }
}

# speech-dispatcher on the session's sound server, as a screen reader speaks through it, at the
# socket its clients look for in the runtime folder (so none starts one of its own). Ready once
# the socket takes a connection.
start_speech_server() {
    local socket=$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock
    mkdir -p "$(dirname "$socket")"
    speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
        --socket-path "$socket" >"$work/speech-dispatcher.log" 2>&1 &
    pids+=($!)
    wait_for 10 python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' \
        "$socket" ||
        { echo "speech-dispatcher did not start" >&2; cat "$work/speech-dispatcher.log" >&2; exit 1; }
}

# Ends the server as a crash would (its clients lose their streams at once) and starts a fresh
# one, as a desktop does after a crash or an update. Under PipeWire all three go: the sink goes
# with them, and comes back.
restart_sound_server() {
    local pid
    # wireplumber and pipewire-pulse may already have left with pipewire.
    for pid in "${sound_server_pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "${sound_server_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    start_sound_server
}

# On a display Xvfb picks and reports itself: two sessions choosing a free number on their own
# at the same moment would take the same one, and the loser would drive the winner's server.
# -noreset: by default the server resets when its last client leaves, and drops any client that
# connects during the reset, so a window manager or program started just after a probe could
# fail to open the display.
start_x_server() { # [WIDTHxHEIGHT], 1280x1024 by default
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    # The number is written once the server accepts clients.
    wait_for 10 grep -q . "$work/display" ||
        { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY QT_QPA_PLATFORM=xcb
    wait_for 10 xdpyinfo || { echo "Xvfb did not start" >&2; exit 1; }
}

# openbox on the session's X server, ready once it has announced itself on the root window.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    local manager=$!
    pids+=("$manager")
    if ! wait_for 10 wmctrl -m; then
        local state="openbox has exited"
        kill -0 "$manager" 2>/dev/null && state="openbox is still running"
        echo "openbox did not start on $DISPLAY ($state):" >&2
        cat "$work/openbox.log" >&2
        exit 1
    fi
}

# Run as a command rather than sourced.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    window_manager=false sound=false speech=false session_bus=false size=1280x1024 serve=false
    while (($# > 0)); do
        case $1 in
        --window-manager) window_manager=true ;;
        --sound) sound=true ;;
        --pipewire) sound=true && export BRIVANDO_SOUND_SERVER=pipewire ;;
        --speech) sound=true speech=true ;;
        --session-bus) session_bus=true ;;
        --size) size=$2 && shift ;;
        --serve) serve=true ;;
        --) shift && break ;;
        *) echo "session.sh: unknown option $1" >&2 && exit 2 ;;
        esac
        shift
    done
    if $session_bus; then start_session_bus; fi
    if $sound; then start_sound_server; fi
    if $speech; then start_speech_server; fi
    start_x_server "$size"
    if $window_manager; then start_window_manager; fi
    if $serve; then
        env -0 >"$work/environment"
        echo "$work/environment"
        read -r _ || true
        exit 0
    fi
    (($# > 0)) || { echo "session.sh: no command to run" >&2 && exit 2; }
    status=0
    "$@" || status=$?
    exit "$status"
fi
