#!/bin/bash
# CPU of background music in real time, on a private PulseAudio null sink and a private Xvfb.
#
# The CPU time the same work costs on these shared machines swings severalfold from one stretch
# of seconds to the next, so two programs measured in turn are compared across different
# weather. Here they play side by side instead: the program and Debian's fluidsynth program
# (-z 2048, the same song and soundfont) play into the same sink over the same seconds, and each
# round gives one ratio of their CPU. The rounds' median and spread are reported, with the
# wake-ups a second, which the programs' buffering decides and the weather does not.
#
# The sound server serves both streams at once and cannot say which costs it what, so its share
# is measured with each stream alone, in many short rounds that alternate between the two.
#
# Last, the program after Audio > Stop Song plays side by side with a copy that has no songs
# at all: after Stop Song it should cost no more than the game's own clock.
#
# Usage: realtime_cpu.sh PROGRAM [--rounds N] [--seconds S] [--song FILE] [--target RATIO]
#                        [--server-rounds N] [--server-seconds S]
#   --server-rounds 0 leaves the sound server's share out. The exit status is 1 when the ratio
#   of the medians misses the target.
set -euo pipefail

program=$1
shift
rounds=5 seconds=20 target=1.0 server_rounds=8 server_seconds=5
song=$(dirname "$0")/../../songs/Ode\ to\ Joy.mid
while (($# > 0)); do
    case $1 in
    --rounds) rounds=$2 ;;
    --seconds) seconds=$2 ;;
    --song) song=$2 ;;
    --target) target=$2 ;;
    --server-rounds) server_rounds=$2 ;;
    --server-seconds) server_seconds=$2 ;;
    *) echo "realtime_cpu.sh: unknown option $1" >&2 && exit 2 ;;
    esac
    shift 2
done
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
[[ -f $song ]] || { echo "no song at $song" >&2; exit 1; }

# shellcheck source=../../tests/e2e/sound-session.sh
source "$(dirname "$0")/../../tests/e2e/sound-session.sh"
start_sound_server
server_pid=$sound_server_pid
start_x_server

# The program lists the songs beside it: one copy of it with only this song, one with none.
mkdir -p "$work/one/Canciones" "$work/none/Canciones"
cp "$program" "$work/one/brivando"
cp "$program" "$work/none/brivando"
cp "$song" "$work/one/Canciones/"

python3 - "$work" "$server_pid" "$song" "$rounds" "$seconds" "$target" "$server_rounds" \
    "$server_seconds" <<'PYTHON'
import os, statistics, subprocess, sys, time

work, server_pid, song = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rounds, seconds, target = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
server_rounds, server_seconds = int(sys.argv[7]), float(sys.argv[8])
settle_seconds = 2  # after a stream opens: the sound font's first samples are loaded
give_up_seconds = 20
sound_font = "/usr/share/sounds/sf2/default-GM.sf2"
song_name = os.path.basename(song)


def per_task(pid, read):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += read(f"/proc/{pid}/task/{task}")
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended while it was read
    return total


def cpu_seconds(pid):
    """CPU time of the process's threads, to the nanosecond."""
    def read(task):
        with open(f"{task}/schedstat") as schedstat:
            return int(schedstat.read().split()[0])
    return per_task(pid, read) / 1e9


def wakeups(pid):
    """How often the process's threads have gone to sleep and been woken since they started."""
    def read(task):
        with open(f"{task}/status") as status:
            return sum(int(line.split()[1]) for line in status
                       if line.startswith("voluntary_ctxt_switches"))
    return per_task(pid, read)


def measure(pids, length):
    """Per process, milliseconds of CPU and wake-ups per second over the same seconds."""
    def reading():
        return [(cpu_seconds(pid), wakeups(pid)) for pid in pids], time.monotonic()
    before, start = reading()
    time.sleep(length)
    after, end_time = reading()
    elapsed = end_time - start
    return [(1000 * (a[0] - b[0]) / elapsed, (a[1] - b[1]) / elapsed)
            for a, b in zip(after, before)]


def streams():
    return len(subprocess.run(["pactl", "list", "short", "sink-inputs"], capture_output=True,
                              text=True).stdout.splitlines())


def wait_until(condition, what):
    deadline = time.monotonic() + give_up_seconds
    while not condition():
        if time.monotonic() > deadline:
            sys.exit(f"gave up waiting: {what}")
        time.sleep(0.05)


def start_game(folder):
    game = subprocess.Popen([f"{work}/{folder}/brivando"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                             str(game.pid), "--name", "^Brivando$"], capture_output=True,
                            text=True, timeout=give_up_seconds).stdout.split()[0]
    return game, window


def start_fluidsynth():
    return subprocess.Popen(["fluidsynth", "-ni", "-q", "-a", "pulseaudio", "-z", "2048",
                             "-o", "synth.dynamic-sample-loading=1", "-o", "synth.lock-memory=0",
                             sound_font, song], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop_song(window):
    geometry = dict(line.split("=") for line in subprocess.run(
        ["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
        text=True).stdout.split())
    x, y = int(geometry["X"]), int(geometry["Y"])
    # File, then right to Audio; two steps up from its top wrap round to Stop Song.
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + 12), str(y + 10), "click", "1"])
    time.sleep(0.3)  # the menu opens
    subprocess.run(["xdotool", "key", "--delay", "150", "Right", "Up", "Up", "Return"])


def end(process):
    process.terminate()
    process.wait()


def spread(values):
    return f"{min(values):.2f} to {max(values):.2f}"


# Side by side.
ratios, wake_ratios = [], []
figures = {key: [] for key in ("game", "cli", "server", "game wakeups", "cli wakeups",
                               "stopped", "silent")}
for round_number in range(rounds):
    game, window = start_game("one")
    cli = start_fluidsynth()
    wait_until(lambda: streams() == 2, "both programs playing")
    time.sleep(settle_seconds)
    (game_cpu, game_wakeups), (cli_cpu, cli_wakeups), (server_cpu, _) = measure(
        [game.pid, cli.pid, server_pid], seconds)
    end(cli)
    stop_song(window)
    wait_until(lambda: streams() == 0, "no stream left after Stop Song")
    silent, _ = start_game("none")
    time.sleep(settle_seconds)
    (stopped_cpu, _), (silent_cpu, _) = measure([game.pid, silent.pid], seconds)
    end(game)
    end(silent)
    for key, value in zip(figures, (game_cpu, cli_cpu, server_cpu, game_wakeups, cli_wakeups,
                                    stopped_cpu, silent_cpu)):
        figures[key].append(value)
    ratios.append(game_cpu / cli_cpu)
    wake_ratios.append(game_wakeups / cli_wakeups)
    print(f"round {round_number + 1}: program {game_cpu:.1f} ms/s, fluidsynth -z 2048 "
          f"{cli_cpu:.1f} ms/s (server {server_cpu:.1f} ms/s for both): {ratios[-1]:.2f}; "
          f"wake-ups {game_wakeups:.0f} against {cli_wakeups:.0f} a second; after Stop Song "
          f"{stopped_cpu:.2f} ms/s beside {silent_cpu:.2f} with no songs", flush=True)

median = {key: statistics.median(values) for key, values in figures.items()}
print(f"{song_name}, {rounds} rounds of {seconds:.0f} s side by side "
      f"(ms of CPU a second; 10 ms is 1 % of a core):")
print(f"  program {median['game']:.1f}, fluidsynth -z 2048 {median['cli']:.1f}; "
      f"the rounds' ratios {spread(ratios)}")
print(f"  wake-ups a second: program {median['game wakeups']:.0f}, fluidsynth "
      f"{median['cli wakeups']:.0f}; ratio {statistics.median(wake_ratios):.2f} "
      f"({spread(wake_ratios)})")
print(f"  after Stop Song {median['stopped']:.2f} beside {median['silent']:.2f} with no songs")
ratio = statistics.median(ratios)
met = ratio <= target
print(f"music CPU over fluidsynth's, {song_name}: {ratio:.2f}x "
      f"(target <= {target:.2f}x: {'met' if met else 'MISSED'})")

# The sound server's share, each stream alone.
if server_rounds > 0:
    server_ratios, alone = [], {"game": [], "cli": []}
    for round_number in range(server_rounds):
        order = ("game", "cli") if round_number % 2 == 0 else ("cli", "game")
        for who in order:
            process = start_game("one")[0] if who == "game" else start_fluidsynth()
            wait_until(lambda: streams() == 1, "one stream playing")
            time.sleep(settle_seconds)
            (server_cpu, _), = measure([server_pid], server_seconds)
            alone[who].append(server_cpu)
            end(process)
            wait_until(lambda: streams() == 0, "no stream left")
        server_ratios.append(alone["game"][-1] / alone["cli"][-1])
    print(f"sound server, {server_rounds} pairs of {server_seconds:.0f} s with each stream "
          f"alone: {statistics.median(alone['game']):.1f} ms/s for the program's, "
          f"{statistics.median(alone['cli']):.1f} for fluidsynth's; ratio "
          f"{statistics.median(server_ratios):.2f} (the pairs' ratios {spread(server_ratios)})")
sys.exit(0 if met else 1)
PYTHON
