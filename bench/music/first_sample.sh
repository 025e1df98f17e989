#!/bin/bash
# Time from starting the program to its first sound at the sound server, the first start cold and
# then warm, and its peak memory with music playing, against a minimal Qt main window's in the
# same run. The program plays one song, the same every start (a song's loudness is measured
# before it sounds, and a dense song takes longer). Each figure is printed beside its target;
# the exit status is 1 when one is missed. Runs the programs on their own PulseAudio null sink
# and their own Xvfb.
#
# Usage: first_sample.sh <path of the brivando program> [runs] [minimal Qt window program]
#                        [song]
set -euo pipefail

program=$1
runs=${2:-5}
baseline=${3:-}
song=${4:-$(dirname "$0")/../../songs/Ode to Joy.mid}
[[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
[[ -z $baseline || -x $baseline ]] || { echo "no program at $baseline" >&2; exit 1; }
[[ -f $song ]] || { echo "no song at $song" >&2; exit 1; }

# shellcheck source=../../tests/e2e/sound-session.sh
source "$(dirname "$0")/../../tests/e2e/sound-session.sh"
start_sound_server
# An idle null sink sends nothing to its monitor; a stream of zeros keeps it running, so the
# monitor's samples arrive in step with the clock.
pacat --latency-msec=10 --raw --format=s16le --rate=44100 --channels=2 </dev/zero &
pids+=($!)
start_x_server
# The program lists the songs beside it.
mkdir -p "$work/game/Canciones"
cp "$program" "$work/game/brivando"
cp "$song" "$work/game/Canciones/"
program=$work/game/brivando

python3 - "$program" "$runs" "$baseline" <<'PYTHON'
import array, os, select, statistics, subprocess, sys, time

program, runs, baseline = sys.argv[1], int(sys.argv[2]), sys.argv[3]
give_up_seconds = 10
music_seconds = 5  # played before the peak memory is read


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def read_chunk(parec, timeout):
    ready, _, _ = select.select([parec.stdout], [], [], timeout)
    if not ready:
        return None
    chunk = os.read(parec.stdout.fileno(), 4096)
    return array.array("h", chunk[: len(chunk) // 2 * 2])


def wait_for_silence(parec, quiet_seconds=0.3):
    """Reads the monitor until it has been silent for a while: no tail of the last run. The
    silence counts only once the recording delivers samples: the first recording of a fresh
    sound server takes most of a second to start, and would otherwise be timed as the
    program's."""
    if read_chunk(parec, give_up_seconds) is None:
        sys.exit("the recording of the sink delivers nothing")
    quiet_since = time.monotonic()
    while time.monotonic() - quiet_since < quiet_seconds:
        samples = read_chunk(parec, 0.05)
        if samples is not None and any(samples):
            quiet_since = time.monotonic()


def first_sound(parec):
    """Seconds from now to the first non-zero sample at the sink's monitor."""
    wait_for_silence(parec)
    start = time.monotonic()
    child = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = None
    while found is None and time.monotonic() - start < give_up_seconds:
        samples = read_chunk(parec, 0.05)
        if samples is not None and any(samples):
            found = time.monotonic() - start
    return child, found


def baseline_peak_rss_mb():
    """Peak memory of the minimal Qt window, shown for as long as the program played."""
    window = subprocess.Popen([baseline], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(music_seconds)
    peak = peak_rss_mb(window.pid)
    window.terminate()
    window.wait()
    return peak


def start_recording():
    return subprocess.Popen(["parec", "--latency-msec=5", "-d", "test.monitor", "--raw",
                             "--format=s16le", "--rate=44100", "--channels=2"],
                            stdout=subprocess.PIPE)


def end(process):
    process.terminate()
    process.wait()


# The first start is the cold one: the program's files and the sound font's samples are read for
# the first time in this session (the stream of zeros above has already set the sound server
# up, as a desktop's long-running server has long before). Then more starts, warm.
times, peaks, baseline_peaks = [], [], []
for run in range(runs + 1):
    parec = start_recording()
    child, found = first_sound(parec)
    end(parec)
    if found is None:
        print(f"start {run + 1}: no sound within {give_up_seconds} s")
    else:
        times.append(found)
        time.sleep(music_seconds)
        peaks.append(peak_rss_mb(child.pid))
        print(f"start {run + 1}: first sound after {found * 1000:.0f} ms, "
              f"peak RSS {peaks[-1]:.1f} MB")
    end(child)
    if baseline:
        baseline_peaks.append(baseline_peak_rss_mb())

every_start_sounded = len(times) == runs + 1
met = every_start_sounded


def report(what, value, unit, target):
    global met
    met = met and value <= target
    print(f"{what}: {value:.1f} {unit} (target <= {target} {unit}: "
          f"{'met' if value <= target else 'MISSED'})")


if every_start_sounded:
    report("first sound, cold start", times[0] * 1000, "ms", 300)
    report(f"first sound, median of {runs} more starts", statistics.median(times[1:]) * 1000,
           "ms", 300)
if every_start_sounded and baseline_peaks:
    print(f"peak RSS with music: median {statistics.median(peaks):.1f} MB against "
          f"{statistics.median(baseline_peaks):.1f} MB for a minimal Qt window")
    report("peak RSS with music over the minimal window",
           statistics.median(peaks) - statistics.median(baseline_peaks), "MB", 30)
sys.exit(0 if met else 1)
PYTHON
