#!/usr/bin/env python3
"""Starts Brivando on a Wayland desktop, a private headless weston, and reads from weston's log
of the protocol what the compositor was told: the main window's toplevel has the title
"Brivando" and the app id of the desktop entry's base name, it maps, and the program stays up
with nothing on stderr.

    wayland_e2e.py PROGRAM DESKTOP_ENTRY
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "Brivando"
SOCKET = "brivando-test"
START_TIMEOUT = 20
# Long enough for the clock to tick and the start-up song to be opened.
STAY_UP_SECONDS = 3

REQUEST = re.compile(r"\[proto\] client (\S+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


class Toplevel:
    """What one client asked of one xdg_toplevel, read from the protocol log."""

    def __init__(self, client, surface):
        self.client, self.surface = client, surface
        self.title = self.app_id = None
        self.acked = self.mapped = False


def toplevels(log_text):
    wl_surface_of, by_toplevel, by_xdg_surface = {}, {}, {}
    for line in log_text.splitlines():
        match = REQUEST.search(line)
        if not match:
            continue
        client, interface, object_id, request, arguments = match.groups()
        key = (client, object_id)
        new_ids = re.findall(r"@(\d+)", arguments)
        text = re.fullmatch(r'"(.*)"', arguments)
        if interface == "xdg_wm_base" and request == "get_xdg_surface":
            wl_surface_of[(client, new_ids[0])] = new_ids[1]
        elif interface == "xdg_surface" and request == "get_toplevel":
            toplevel = Toplevel(client, wl_surface_of.get(key))
            by_toplevel[(client, new_ids[0])] = by_xdg_surface[key] = toplevel
        elif interface == "xdg_surface" and request == "ack_configure" and key in by_xdg_surface:
            by_xdg_surface[key].acked = True
        elif interface == "xdg_toplevel" and key in by_toplevel and text:
            if request == "set_title":
                by_toplevel[key].title = text.group(1)
            elif request == "set_app_id":
                by_toplevel[key].app_id = text.group(1)
        elif interface == "wl_surface" and request == "attach" and arguments.startswith("wl_buffer@"):
            # A buffer attached after the first configure was acknowledged shows the window.
            for toplevel in by_toplevel.values():
                if (toplevel.client, toplevel.surface) == key and toplevel.acked:
                    toplevel.mapped = True
    return list(by_toplevel.values())


class Weston:
    """A headless weston on a socket of its own, logging every protocol request."""

    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="brivando-wayland-")
        self.log = os.path.join(self.runtime, "weston.log")
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024",
             f"--socket={SOCKET}", "--idle-time=0", "--no-config",
             "--logger-scopes=log,proto", f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(os.path.join(self.runtime, SOCKET)):
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail(f"weston did not start:\n{self.read_log()}")
            time.sleep(0.05)

    def read_log(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def close(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def program_environment(runtime, home):
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "QT_SCALE_FACTOR",
                           "QT_QPA_PLATFORMTHEME", "WAYLAND_SOCKET")}
    # What a Wayland desktop session sets; Qt picks its Wayland platform from it.
    env.update(
        XDG_RUNTIME_DIR=runtime,
        WAYLAND_DISPLAY=SOCKET,
        XDG_SESSION_TYPE="wayland",
        HOME=home,
        XDG_DATA_HOME=os.path.join(home, "data"),
        XDG_CONFIG_HOME=os.path.join(home, "config"),
    )
    return env


def wait_for_main_window(weston, program):
    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        titled = [toplevel for toplevel in toplevels(weston.read_log()) if toplevel.title == TITLE]
        if titled and titled[0].mapped:
            return titled[0]
        if program.poll() is not None:
            fail(f"the program exited with {program.returncode} before its window mapped")
        time.sleep(0.05)
    fail(f"no toplevel titled '{TITLE}' mapped; toplevels seen: "
         + ", ".join(f"{t.title!r} ({t.app_id!r})" for t in toplevels(weston.read_log())))


def main():
    program_path, desktop_entry = sys.argv[1], sys.argv[2]
    expected_app_id = os.path.basename(desktop_entry).removesuffix(".desktop")
    if not os.path.isfile(desktop_entry):
        fail(f"no desktop entry {desktop_entry}")

    weston = Weston()
    home = tempfile.mkdtemp(prefix="brivando-home-")
    stderr_path = os.path.join(home, "stderr")
    program = None
    try:
        with open(stderr_path, "wb") as stderr:
            program = subprocess.Popen([program_path], env=program_environment(weston.runtime, home),
                                       stdout=subprocess.DEVNULL, stderr=stderr)
        window = wait_for_main_window(weston, program)
        if window.app_id != expected_app_id:
            fail(f"the app id is {window.app_id!r}, not the desktop entry's {expected_app_id!r}")
        time.sleep(STAY_UP_SECONDS)
        if program.poll() is not None:
            fail(f"the program exited with {program.returncode} after its window mapped")
        with open(stderr_path, encoding="utf-8", errors="replace") as stderr:
            printed = stderr.read()
        if printed:
            fail(f"the program wrote to stderr:\n{printed}")
        print(f"PASS: toplevel '{window.title}' with app id '{window.app_id}' mapped on Wayland "
              f"and stayed up {STAY_UP_SECONDS} s with nothing on stderr")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        weston.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
