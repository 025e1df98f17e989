#!/usr/bin/env python3
"""Runs the benchmarks, prints every figure that has a target beside it, and exits with 1 when
one misses.

    run_all.py BUILD_DIR          every benchmark at full length (./dev.sh bench)
    run_all.py BUILD_DIR --gate   the short form CI runs (./dev.sh gate): the start-up and music
                                  ratios only, with targets wide enough for a busy shared
                                  machine, so that only a clear regression fails

Each benchmark prints its figures as lines of the form
    <what> <value> (target <= <target>: met|MISSED)
and the table at the end is made of those lines, with the command that printed them, in the
form the README's table of figures takes.
"""
import os
import re
import shlex
import subprocess
import sys
import time

CHECK = re.compile(r"^\s*(?P<what>.*?):?\s+(?P<value>[-+]?\d[\d.]*\s?(?:ms|MB|x|%)?)\s+"
                   r"\(target <= (?P<target>[^:]+): (?P<verdict>met|MISSED)\)\s*$")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DENSE_SONG = "songs/Scarborough Fair.mid"

# The gate's targets: about a quarter above what the program measures on these machines.
GATE_STARTUP_RATIO = "1.35"
GATE_STARTUP_RSS_MB = "15"
GATE_MUSIC_RATIO = "0.85"


def benchmarks(build, gate):
    game = f"{build}/app/brivando"
    startup = ["bench/startup/run.sh", f"{build}/bench/startup/startup_bench", game,
               f"{build}/bench/startup/minimal_window"]
    realtime = ["bench/music/realtime_cpu.sh", game]
    if gate:
        return [
            ("start-up", startup + ["20", "0", GATE_STARTUP_RATIO, GATE_STARTUP_RSS_MB]),
            ("music, side by side", realtime + ["--rounds", "5", "--seconds", "8",
                                                "--server-rounds", "0",
                                                "--target", GATE_MUSIC_RATIO]),
        ]
    return [
        ("start-up", startup + ["10", "30"]),
        ("history viewer", [f"{build}/bench/history/history_bench"]),
        ("music rendered", [f"{build}/bench/music/bench_music_render"]),
        ("first sound", ["bench/music/first_sample.sh", game, "5",
                         f"{build}/bench/startup/minimal_window"]),
        ("music, side by side", realtime),
        ("music, side by side, dense song", realtime + ["--song", DENSE_SONG]),
    ]


def run(name, command):
    """Runs one benchmark from the project's root, showing its output as it comes; returns its
    checks and whether it ended well."""
    print(f"\n== {name}: {shlex.join(command)}", flush=True)
    checks = []
    process = subprocess.Popen(command, cwd=ROOT, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    for line in process.stdout:
        print(line, end="", flush=True)
        match = CHECK.match(line)
        if match:
            checks.append(match.groupdict())
    process.wait()
    return checks, process.returncode == 0


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    build = os.path.relpath(os.path.abspath(sys.argv[1]), ROOT)
    gate = "--gate" in sys.argv[2:]
    rows, failed = [], []
    # A build just made leaves hundreds of megabytes for the disk to write; the first timings
    # would wait on it.
    os.sync()
    for name, command in benchmarks(build, gate):
        checks, ended_well = run(name, command)
        if not ended_well and not any(check["verdict"] == "MISSED" for check in checks):
            failed.append(f"{name} did not finish")
        for check in checks:
            rows.append((check, shlex.join(command)))
            if check["verdict"] == "MISSED":
                failed.append(f"{check['what']}: {check['value']} (target <= {check['target']})")

    print(f"\n{'Gate' if gate else 'Benchmarks'}, {time.strftime('%Y-%m-%d')}, "
          f"{os.cpu_count()} cores:\n")
    print("| figure | measured | target | command |")
    print("|---|---|---|---|")
    for check, command in rows:
        print(f"| {check['what']} | {check['value']} | <= {check['target']} | `{command}` |")
    if failed:
        print("\nMissed:\n" + "\n".join(f"- {line}" for line in failed))
        sys.exit(1)
    print("\nEvery target met.")


if __name__ == "__main__":
    main()
