#!/bin/bash
# CPU of background music in real time, side by side in one run on a private PulseAudio null
# sink and a private Xvfb: the program playing a song, against Debian's fluidsynth program
# playing the same song with a 2048-frame period (-z 2048); each counted together with what the
# sound server spends meanwhile. Then the program again after Audio > Stop Song, against the
# program with no songs at all (the game's own clock).
#
# Usage: realtime_cpu.sh <path of the brivando program> [rounds] [seconds measured] [song]
set -euo pipefail

program=$1
rounds=${2:-3}
seconds=${3:-20}
song=${4:-$(dirname "$0")/../../songs/Ode to Joy.mid}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
[[ -f $song ]] || { echo "no song at $song" >&2; exit 1; }

# shellcheck source=../../tests/e2e/sound-session.sh
source "$(dirname "$0")/../../tests/e2e/sound-session.sh"
start_sound_server
server_pid=${pids[-1]}
start_x_server

# The program lists the songs beside it: one copy of it with only this song, one with none.
mkdir -p "$work/one/Canciones" "$work/none/Canciones"
cp "$program" "$work/one/brivando"
cp "$program" "$work/none/brivando"
cp "$song" "$work/one/Canciones/"

python3 - "$work" "$server_pid" "$song" "$rounds" "$seconds" <<'PYTHON'
import os, statistics, subprocess, sys, time

work, server_pid, song = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rounds, seconds = int(sys.argv[4]), float(sys.argv[5])
settle_seconds = 3
linger_seconds = 1  # the program closes its audio output once the music has stopped
sound_font = "/usr/share/sounds/sf2/default-GM.sf2"


def cpu_seconds(pid):
    """CPU time of the process's threads, to the nanosecond; none starts or ends while measured."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


def wakeups(pid):
    """How often the process's threads have gone to sleep and been woken since they started."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as status:
                total += sum(int(line.split()[1]) for line in status
                             if line.startswith("voluntary_ctxt_switches"))
        except FileNotFoundError:
            pass
    return total


def measure(pid):
    """Milliseconds of CPU per second of the process and of the sound server, and the wake-ups
    per second of each. CPU time on these shared virtual machines swings from run to run (a
    round may cost several times another, in every part of a process alike); the wake-ups are
    what the program's buffering decides, and do not."""
    before = (cpu_seconds(pid), cpu_seconds(server_pid), wakeups(pid), wakeups(server_pid),
              time.monotonic())
    time.sleep(seconds)
    after = (cpu_seconds(pid), cpu_seconds(server_pid), wakeups(pid), wakeups(server_pid),
             time.monotonic())
    elapsed = after[4] - before[4]
    rates = [(a - b) / elapsed for a, b in zip(after[:4], before[:4])]
    return 1000 * rates[0], 1000 * rates[1], rates[2], rates[3]


def streams():
    return len(subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True,
                              text=True).stdout.splitlines())


def start_game(folder):
    game = subprocess.Popen([f"{work}/{folder}/brivando"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^Brivando$"], capture_output=True, text=True).stdout.split()[0]
    time.sleep(settle_seconds)
    return game, window


def stop_song(window):
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
        text=True).stdout.split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + 12), str(y + 10), "click", "1"])
    time.sleep(0.3)
    # File, then right to Audio; two steps up from its top wrap round to Stop Song.
    subprocess.run(["xdotool", "key", "--delay", "150", "Right", "Up", "Up", "Return"])


def end(process):
    process.terminate()
    process.wait()


results = {key: [] for key in ("game", "game server", "cli", "cli server", "stopped",
                               "stopped server", "silent", "silent server", "game wakeups",
                               "game server wakeups", "cli wakeups", "cli server wakeups")}
for round_number in range(rounds):
    game, window = start_game("one")
    if streams() != 1:
        sys.exit("the program plays nothing at the sound server")
    game_cpu, game_server, game_wakeups, game_server_wakeups = measure(game.pid)
    stop_song(window)
    time.sleep(linger_seconds)
    open_streams = streams()
    stopped_cpu, stopped_server, _, _ = measure(game.pid)
    end(game)

    cli = subprocess.Popen(["fluidsynth", "-ni", "-q", "-a", "pulseaudio", "-z", "2048",
                            "-o", "synth.dynamic-sample-loading=1", "-o", "synth.lock-memory=0",
                            sound_font, song], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    time.sleep(settle_seconds)
    cli_cpu, cli_server, cli_wakeups, cli_server_wakeups = measure(cli.pid)
    end(cli)

    silent, _ = start_game("none")
    silent_cpu, silent_server, _, _ = measure(silent.pid)
    end(silent)

    for key, value in zip(results, (game_cpu, game_server, cli_cpu, cli_server, stopped_cpu,
                                    stopped_server, silent_cpu, silent_server, game_wakeups,
                                    game_server_wakeups, cli_wakeups, cli_server_wakeups)):
        results[key].append(value)
    print(f"round {round_number + 1}: playing {game_cpu:.1f} + server {game_server:.1f} ms/s; "
          f"fluidsynth -z 2048 {cli_cpu:.1f} + server {cli_server:.1f} ms/s; "
          f"after Stop Song {stopped_cpu:.2f} + server {stopped_server:.2f} ms/s "
          f"({open_streams} streams open); no songs {silent_cpu:.2f} + server "
          f"{silent_server:.2f} ms/s; wake-ups per second while playing: program "
          f"{game_wakeups:.0f} + server {game_server_wakeups:.0f}, fluidsynth "
          f"{cli_wakeups:.0f} + server {cli_server_wakeups:.0f}", flush=True)

median = {key: statistics.median(values) for key, values in results.items()}
playing = median["game"] + median["game server"]
reference = median["cli"] + median["cli server"]
print(f"medians over {rounds} rounds of {seconds:.0f} s, ms of CPU per second "
      f"(10 ms = 1 % of a core):")
print(f"  playing: program {median['game']:.1f} + server {median['game server']:.1f} = "
      f"{playing:.1f}; fluidsynth -z 2048 {median['cli']:.1f} + server "
      f"{median['cli server']:.1f} = {reference:.1f}; ratio {playing / reference:.2f} "
      f"(target <= 1.5)")
game_wakeups = median["game wakeups"] + median["game server wakeups"]
cli_wakeups = median["cli wakeups"] + median["cli server wakeups"]
print(f"  wake-ups per second while playing: program {median['game wakeups']:.0f} + server "
      f"{median['game server wakeups']:.0f} = {game_wakeups:.0f}; fluidsynth -z 2048 "
      f"{median['cli wakeups']:.0f} + server {median['cli server wakeups']:.0f} = "
      f"{cli_wakeups:.0f}; ratio {game_wakeups / cli_wakeups:.2f}")
print(f"  after Stop Song: program {median['stopped']:.2f} + server "
      f"{median['stopped server']:.2f}; with no songs: program {median['silent']:.2f} + server "
      f"{median['silent server']:.2f}; difference "
      f"{median['stopped'] + median['stopped server'] - median['silent'] - median['silent server']:+.2f}")
PYTHON
