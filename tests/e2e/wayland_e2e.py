#!/usr/bin/env python3
"""Starts Brivando on a Wayland desktop, a private headless weston, and reads from weston's log
of the protocol what the compositor was told: the main window's toplevel has the title
"Brivando" and the app id of the desktop entry's base name, it maps, and the program stays up
with nothing on stderr.

weston leaves the window frame to the program, as GNOME's Mutter does. From screenshots of the
frames, where weston's scene graph places the windows: the main window's frame offers only the
minimise and close buttons, and How To Play's only the close button, neither a maximise button
(the windows cannot grow). How To Play is opened through the accessibility bus (on a D-Bus
session bus of the test's own), as weston here has no input devices; so this runs with Debian's
Python, where python3-pyatspi installs.

    wayland_e2e.py PROGRAM DESKTOP_ENTRY
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "Brivando"
SOCKET = "brivando-test"
START_TIMEOUT = 20
# The program stays up until its clock has shown this many seconds: long enough for the clock
# to tick and the start-up song to be opened.
STAY_UP_SECONDS = 3
# weston's desktop shell fades a new window in (and zooms it) over a few hundred milliseconds:
# a screenshot taken then shows the frame blended with the desktop behind it. With the
# animations off, every screenshot shows the window as the program drew it.
WESTON_CONFIG = """[core]
idle-time=0
[shell]
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""

REQUEST = re.compile(r"\[proto\] client (\S+) rq (\w+)@(\d+)\.(\w+)\((.*)\)$")
# A window in weston's scene graph: its title and where its surface lies on the screen.
VIEW = re.compile(r"top-level window '(.*)'.*\n\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
FRAME_HEIGHT = 30  # the title bar at the top of a window's surface, Qt's or the program's
BUTTONS_WIDTH = 100  # the frame's buttons lie this far from its right end, its title further left
INK_BELOW = 215  # a frame's glyphs, also those of an inactive window, against its light grey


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
    """A headless weston on a socket of its own, logging every protocol request, with its debug
    protocol on: its scene graph and screenshots can be read."""

    def __init__(self, home):
        self.runtime = tempfile.mkdtemp(prefix="brivando-wayland-")
        self.log = os.path.join(self.runtime, "weston.log")
        env = {name: value for name, value in os.environ.items()
               if name not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")}
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=home)
        self.env = dict(env, WAYLAND_DISPLAY=SOCKET)
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w", encoding="utf-8") as file:
            file.write(WESTON_CONFIG)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=1024",
             f"--socket={SOCKET}", "--idle-time=0", f"--config={config}", "--debug",
             "--logger-scopes=log,proto", f"--log={self.log}"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(os.path.join(self.runtime, SOCKET)):
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail(f"weston did not start:\n{self.read_log()}")
            time.sleep(0.05)

    def windows(self):
        """Each top-level window's title and its surface's left, top, right and bottom."""
        graph = subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True,
                               text=True, timeout=START_TIMEOUT).stdout
        return {match[0]: tuple(int(value) for value in match[1:]) for match in VIEW.findall(graph)}

    def screenshot(self):
        """The screen's width and its pixels, each red, green, blue."""
        folder = tempfile.mkdtemp(dir=self.runtime)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True,
                       timeout=START_TIMEOUT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        (name,) = os.listdir(folder)
        picture = subprocess.run(["convert", os.path.join(folder, name), "ppm:-"], check=True,
                                 capture_output=True).stdout
        shutil.rmtree(folder)
        # One whitespace byte ends the header; the pixels may begin with what looks like another.
        header = re.match(rb"P6\s+(\d+)\s+\d+\s+255\s", picture)
        return int(header.group(1)), picture[header.end():]

    def frame(self, title):
        """The pixels of the title bar of the window titled title, with the place they were read
        from: None while the window is not on the screen, or when it moved while the screenshot
        was taken (the place is read before and after it, so both describe the same pixels)."""
        place = self.windows().get(title)
        if place is None:
            return None
        width, pixels = self.screenshot()
        if self.windows().get(title) != place:
            return None
        _, top, right, _ = place
        return place, [[pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]
                        for x in range(right - BUTTONS_WIDTH, right - 1)]
                       for y in range(top + 1, top + FRAME_HEIGHT - 1)]

    @staticmethod
    def buttons_in(title_bar):
        """How many buttons a title bar's right end shows: its glyphs, told apart by the gaps
        between them."""
        inked = [any(max(row[x]) < INK_BELOW for row in title_bar)
                 for x in range(len(title_bar[0]))]
        return sum(1 for i, column in enumerate(inked) if column and not any(inked[max(0, i - 2):i]))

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


def session_bus(runtime, home):
    """A D-Bus session bus of the test's own, for the accessibility bus; its process and
    address. The accessibility bus it starts puts its socket in the runtime folder (or the home's
    cache) of the bus's environment: the test's own, so that two runs at once never share one."""
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=home)
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                            f"--address=unix:path={runtime}/bus"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    if not address:
        fail("dbus-daemon did not start")
    return bus, address


def wait_for_frame(weston, title, program):
    """The buttons of a window's frame once the program has drawn it: two screenshots in a row
    show the same pixels at the same place."""
    deadline = time.monotonic() + START_TIMEOUT
    last = None
    while time.monotonic() < deadline:
        frame = weston.frame(title)
        if frame is not None and frame == last:
            return Weston.buttons_in(frame[1])
        last = frame
        if program.poll() is not None:
            fail(f"the program exited with {program.returncode} before '{title}' showed its frame")
        time.sleep(0.1)
    fail(f"no frame with buttons seen on the window '{title}' (windows: {weston.windows()})")


def find_accessible(program, role, predicate, what):
    """The first object of the program's accessibility tree with that role whose name the
    predicate accepts, searched afresh each time until it is found."""
    import pyatspi

    deadline = time.monotonic() + START_TIMEOUT
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.get_process_id() != program.pid:
                continue
            found = pyatspi.findDescendant(app, lambda node: node is not None
                                           and node.getRole() == role and predicate(node.name))
            if found is not None:
                return found
        if program.poll() is not None:
            fail(f"the program exited with {program.returncode} while looking for {what}")
        time.sleep(0.1)
    fail(f"no {what} on the accessibility bus")


def open_how_to_play(program):
    """Help > How To Play..., chosen through the accessibility bus. The menu item answers once
    the box it opens has closed, so it is chosen from a thread of its own."""
    import pyatspi

    item = find_accessible(program, pyatspi.ROLE_MENU_ITEM, lambda name: name == "How To Play...",
                           "menu item 'How To Play...'")
    actions = item.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if "Press" not in names:
        fail(f"the menu item 'How To Play...' offers {names}, no Press")
    press = names.index("Press")

    def choose():
        try:
            actions.doAction(press)
        except Exception:  # noqa: BLE001 - the answer comes when the box closes, or never
            pass

    threading.Thread(target=choose, daemon=True).start()


def wait_for_clock(program, seconds):
    """Until the status line's clock, read through the accessibility bus, shows at least that
    many seconds: the program has run that long since its game was dealt."""
    import pyatspi

    shown = f"Elapsed time: 00:{seconds:02d}"
    find_accessible(program, pyatspi.ROLE_LABEL,
                    lambda name: name.startswith("Elapsed time: ") and name >= shown,
                    f"status panel reading '{shown}' or later")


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

    home = tempfile.mkdtemp(prefix="brivando-home-")
    weston = Weston(home)
    bus, bus_address = session_bus(weston.runtime, home)
    # pyatspi reaches the bus of the environment it is imported in.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus_address
    stderr_path = os.path.join(home, "stderr")
    program = None
    try:
        env = dict(program_environment(weston.runtime, home), DBUS_SESSION_BUS_ADDRESS=bus_address,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        with open(stderr_path, "wb") as stderr:
            program = subprocess.Popen([program_path], env=env, stdout=subprocess.DEVNULL, stderr=stderr)
        window = wait_for_main_window(weston, program)
        if window.app_id != expected_app_id:
            fail(f"the app id is {window.app_id!r}, not the desktop entry's {expected_app_id!r}")
        # Only what each window can do: minimise and close the main window, close How To Play.
        # The clock is read first: while How To Play is open, its menu item's action has not
        # answered, and the accessibility bus's other calls wait behind it.
        for title, expected, named in (("Brivando", 2, "minimise and close"),
                                       ("How To Play", 1, "close")):
            if title == "How To Play":
                wait_for_clock(program, STAY_UP_SECONDS)
                open_how_to_play(program)
            buttons = wait_for_frame(weston, title, program)
            if buttons != expected:
                fail(f"the frame of '{title}' shows {buttons} buttons, not {expected} ({named})")
        if program.poll() is not None:
            fail(f"the program exited with {program.returncode} after its window mapped")
        with open(stderr_path, encoding="utf-8", errors="replace") as stderr:
            printed = stderr.read()
        if printed:
            fail(f"the program wrote to stderr:\n{printed}")
        print(f"PASS: toplevel '{window.title}' with app id '{window.app_id}' mapped on Wayland, "
              "its frame with minimise and close, How To Play's with close, and stayed up "
              f"{STAY_UP_SECONDS} s with nothing on stderr")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        bus.terminate()
        bus.wait()
        weston.close()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
