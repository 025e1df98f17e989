#!/usr/bin/env python3
"""Starts Brivando where no display can be opened, in each way a desktop can be missing, and
checks that it says so in one plain line and exits with status 1: no abort, no core dump.

    no_display_e2e.py PROGRAM
"""

import os
import resource
import subprocess
import sys
import tempfile

MESSAGE = "Brivando needs a graphical desktop (X11 or Wayland) and could not open one.\n"
TIMEOUT = 30


def free_x_display():
    for number in range(300, 400):
        if not os.path.exists(f"/tmp/.X{number}-lock") and not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return f":{number}"
    raise RuntimeError("no free X display number")


NO_X_SERVER = free_x_display()

# Each case: its name and the display variables it sets; every other display variable is unset.
CASES = [
    ("no display variables at all", {}),
    ("DISPLAY names an X server that is not running", {"DISPLAY": NO_X_SERVER}),
    ("a Wayland session whose compositor is gone",
     {"XDG_SESSION_TYPE": "wayland", "WAYLAND_DISPLAY": "brivando-no-compositor"}),
    ("Wayland asked for with no compositor",
     {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "brivando-no-compositor"}),
    ("X11 asked for with no X server", {"QT_QPA_PLATFORM": "xcb"}),
]
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                     "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP")


def allow_core_dumps():
    # An abort would then leave a core file behind, as on a desktop that keeps them.
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def run_case(program, variables):
    """The program's exit status, stdout, stderr and any core file it left, in a fresh folder."""
    with tempfile.TemporaryDirectory(prefix="brivando-nodisplay-") as folder:
        env = {name: value for name, value in os.environ.items() if name not in DISPLAY_VARIABLES}
        env.update(HOME=folder, XDG_RUNTIME_DIR=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        env.update(variables)
        result = subprocess.run([program], env=env, cwd=folder, capture_output=True, text=True,
                                timeout=TIMEOUT, preexec_fn=allow_core_dumps)
        cores = [name for name in os.listdir(folder) if name.startswith("core")]
        return result.returncode, result.stdout, result.stderr, cores


def main():
    program = os.path.abspath(sys.argv[1])
    failures = []
    for name, variables in CASES:
        status, stdout, stderr, cores = run_case(program, variables)
        problems = []
        if status != 1:
            problems.append(f"exit status {status}" + (" (killed by a signal)" if status < 0 else ""))
        if stderr != MESSAGE:
            problems.append(f"stderr {stderr!r}")
        if stdout:
            problems.append(f"stdout {stdout!r}")
        if cores:
            problems.append(f"left {', '.join(cores)}")
        if problems:
            failures.append(f"{name}: " + "; ".join(problems))
        else:
            print(f"ok: {name}")
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print(f"PASS: all {len(CASES)} ways without a display end with one line and status 1")


if __name__ == "__main__":
    main()
