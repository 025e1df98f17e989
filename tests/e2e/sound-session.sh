# shellcheck shell=bash
# Sourced by scripts that run the real program with sound: a private folder for HOME and the
# XDG folders, a PulseAudio daemon of its own with a null sink named "test", and an Xvfb server
# of its own. Everything started is ended, and the folder removed, when the script exits.
#
#   source sound-session.sh; start_sound_server; start_x_server

work=$(mktemp -d /tmp/brivando-sound.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# A pinned environment: no desktop platform theme, no outside sound server or session bus.
unset PULSE_SERVER QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

wait_for() { # seconds, command...
    local tries=$(($1 * 10))
    shift
    until "$@" >/dev/null 2>&1; do
        ((--tries > 0)) || return 1
        sleep 0.1
    done
}

# As root PulseAudio warns that it is meant for users; --system=no keeps it a per-user daemon
# in our runtime folder.
start_sound_server() {
    # A client that finds no server must not start one of its own (which would have no "test"
    # sink) while restart_sound_server has the server away.
    mkdir -p "$XDG_CONFIG_HOME/pulse"
    echo "autospawn = no" >"$XDG_CONFIG_HOME/pulse/client.conf"
    pulseaudio -n --daemonize=no --system=no --exit-idle-time=-1 --disallow-exit \
        --load="module-null-sink sink_name=test" --load=module-native-protocol-unix \
        >"$work/pulseaudio.log" 2>&1 &
    sound_server_pid=$!
    pids+=("$sound_server_pid")
    wait_for 10 pactl info || { echo "PulseAudio did not start" >&2; cat "$work/pulseaudio.log" >&2; exit 1; }
    pactl set-default-sink test
}

# Ends the server as a crash would (its clients lose their streams at once) and starts a fresh
# one, as a desktop does after a crash or an update.
restart_sound_server() {
    kill -KILL "$sound_server_pid"
    wait "$sound_server_pid" 2>/dev/null || true
    start_sound_server
}

# On a display Xvfb picks and reports itself: two sessions choosing a free number on their own
# at the same moment would take the same one, and the loser would drive the winner's server.
# -noreset: by default the server resets when its last client leaves, and drops any client that
# connects during the reset, so a window manager started just after xdpyinfo could fail to open
# the display.
start_x_server() {
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    # The number is written once the server accepts clients.
    wait_for 10 grep -q . "$work/display" ||
        { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    wait_for 10 xdpyinfo || { echo "Xvfb did not start" >&2; exit 1; }
}
