#!/usr/bin/env python3
"""Runs the benchmarks, prints every figure that has a target beside it, and exits with 1 when
one misses.

    run_all.py BUILD_DIR          every benchmark at full length (./dev.sh bench)
    run_all.py BUILD_DIR --gate   the short form CI runs (./dev.sh gate): the start-up and music
                                  ratios and the exit only, with targets wide enough for a busy
                                  shared machine, so that only a clear regression fails

Each benchmark prints its figures as lines of the form
    <what> <value> (target <= <target>: met|MISSED)
and the table at the end is made of those lines, with the command that printed them. The table
also goes into bench/RESULTS.md, in the section of the form that was run; the other form's
section stays as it was.
"""
import os
import re
import resource
import shlex
import subprocess
import sys
import tempfile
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
# The program ends in about 0.4 s whatever its sound server does; a clear regression is a second.
EXIT_TARGET_MS = "1000"


def benchmarks(build, gate):
    game = f"{build}/app/brivando"
    startup = ["bench/startup/run.sh", f"{build}/bench/startup/startup_bench", game,
               f"{build}/bench/startup/minimal_window"]
    realtime = ["bench/music/realtime_cpu.sh", game]
    exit_time = ["bench/music/exit_time.sh", game]
    if gate:
        return [
            ("start-up", startup + ["20", "0", GATE_STARTUP_RATIO, GATE_STARTUP_RSS_MB]),
            ("music, side by side", realtime + ["--rounds", "5", "--seconds", "8",
                                                "--server-rounds", "0",
                                                "--target", GATE_MUSIC_RATIO]),
            ("exit", exit_time + ["3", EXIT_TARGET_MS]),
        ]
    return [
        ("start-up", startup + ["10", "30"]),
        ("history viewer", [f"{build}/bench/history/history_bench"]),
        ("music rendered", [f"{build}/bench/music/bench_music_render"]),
        ("first sound", ["bench/music/first_sample.sh", game, "5",
                         f"{build}/bench/startup/minimal_window"]),
        ("music, side by side", realtime),
        ("music, side by side, dense song", realtime + ["--song", DENSE_SONG]),
        ("exit", exit_time + ["5", EXIT_TARGET_MS]),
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


class MachineLoad:
    """How busy the cores this run may use were with other work while it ran: the CPU time
    /proc/stat counts on them, less the time of this script and of every process it started
    and waited for (each benchmark's own session ends everything it starts)."""

    def __init__(self):
        self.cores = sorted(os.sched_getaffinity(0))
        self.load_at_start = os.getloadavg()[0]
        self.start = self._sample()

    def _sample(self):
        return time.monotonic(), self._busy_seconds(), self._own_seconds()

    def _busy_seconds(self):
        ticks = 0
        with open("/proc/stat") as stat:
            for line in stat:
                name, *fields = line.split()
                if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in self.cores:
                    user, nice, system, _idle, _iowait, irq, softirq = map(int, fields[:7])
                    ticks += user + nice + system + irq + softirq
        return ticks / os.sysconf("SC_CLK_TCK")

    @staticmethod
    def _own_seconds():
        own = resource.getrusage(resource.RUSAGE_SELF)
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime

    def describe(self):
        """The run's cores and how busy other work kept them, as one line."""
        (wall0, busy0, own0), (wall1, busy1, own1) = self.start, self._sample()
        others = max(0.0, (busy1 - busy0) - (own1 - own0)) / (wall1 - wall0)
        cores = len(self.cores)
        machine = "" if cores == os.cpu_count() else f" (of the machine's {os.cpu_count()})"
        return (f"{cores} cores{machine}; other work kept {others:.1f} of them busy on average, "
                f"and the load average was {self.load_at_start:.1f} when the run began")


# bench/RESULTS.md: one section for each form of the run, headed with its command; a run
# rewrites its own section and keeps the other's.
RESULTS = os.path.join(HERE, "RESULTS.md")
RESULTS_HEADINGS = {False: "## `./dev.sh bench`", True: "## `./dev.sh gate`"}
RESULTS_INTRO = """# Benchmark results

The figures of the last `./dev.sh bench` (every benchmark at full length) and the last
`./dev.sh gate` (the short form CI runs) where this file was written. `bench/run_all.py` writes
the section of the form it ran and leaves the other as it was. What each figure measures, and
why the music is measured side by side: [the developers' guide](../docs/DEVELOPING.md#benchmarks).
Each figure comes from one run on one machine, beside whatever else it was doing: a ratio
compares two programs within that run; figures of different runs compare machines.
"""


def results_section(gate, build, when, load, rows, failed):
    """The section of RESULTS.md that this run writes."""
    command = shlex.join(["python3", "bench/run_all.py", build] + (["--gate"] if gate else []))
    lines = [RESULTS_HEADINGS[gate], "",
             f"`{command}`, {when}, on {load}.", ""]
    lines += table(rows) + [""] + verdict(failed)
    return "\n".join(lines) + "\n"


def kept_sections(text):
    """The sections of an earlier RESULTS.md, by heading."""
    sections, heading = {}, None
    for line in text.splitlines(keepends=True):
        if line.startswith("## "):
            heading = line.rstrip("\n")
            sections[heading] = ""
        if heading:
            sections[heading] += line
    return sections


def write_results(gate, section):
    """Puts this run's section into RESULTS.md in place of its last one. The file is replaced
    whole, so that a reader never sees half of it; a tree that cannot be written to keeps the
    benchmarks' verdict and only says so."""
    try:
        with open(RESULTS) as existing:
            sections = kept_sections(existing.read())
    except FileNotFoundError:
        sections = {}
    sections[RESULTS_HEADINGS[gate]] = section
    parts = [RESULTS_INTRO] + [sections[heading].rstrip("\n") + "\n"
                               for heading in RESULTS_HEADINGS.values() if heading in sections]
    name = os.path.relpath(RESULTS, ROOT)
    try:
        replace_file(RESULTS, "\n".join(parts))
    except OSError as error:
        print(f"\nThe table was not written to {name}: {error}", file=sys.stderr)
        return
    print(f"\nWritten to {name}.")


def replace_file(path, text):
    """Writes text to a new file beside path and renames it over path; the new file has the
    mode an ordinary new file gets."""
    umask = os.umask(0)
    os.umask(umask)
    with tempfile.NamedTemporaryFile("w", dir=os.path.dirname(path),
                                     prefix=f".{os.path.basename(path)}.", delete=False) as new:
        try:
            new.write(text)
            new.flush()
            os.chmod(new.name, 0o666 & ~umask)
            os.replace(new.name, path)
        except OSError:
            os.unlink(new.name)
            raise


def table(rows):
    lines = ["| figure | measured | target | command |", "|---|---|---|---|"]
    for check, command in rows:
        lines.append(f"| {check['what']} | {check['value']} | <= {check['target']} | `{command}` |")
    return lines


def verdict(failed):
    if failed:
        return ["Missed:", ""] + [f"- {line}" for line in failed]
    return ["Every target met."]


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        sys.exit(__doc__)
    build = os.path.relpath(os.path.abspath(sys.argv[1]), ROOT)
    gate = "--gate" in sys.argv[2:]
    rows, failed = [], []
    # A build just made leaves hundreds of megabytes for the disk to write; the first timings
    # would wait on it.
    os.sync()
    load = MachineLoad()
    for name, command in benchmarks(build, gate):
        checks, ended_well = run(name, command)
        if not ended_well and not any(check["verdict"] == "MISSED" for check in checks):
            failed.append(f"{name} did not finish")
        for check in checks:
            rows.append((check, shlex.join(command)))
            if check["verdict"] == "MISSED":
                failed.append(f"{check['what']}: {check['value']} (target <= {check['target']})")

    section = results_section(gate, build, time.strftime("%Y-%m-%d"), load.describe(), rows,
                              failed)
    print("\n" + section, end="")
    write_results(gate, section)
    if failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
