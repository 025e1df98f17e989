"""A private X server and the means to look at it and act on it, for end-to-end tests."""

import os
import struct
import subprocess
import time

# The one launcher of the tests' private sessions: folders, Xvfb, openbox, PulseAudio.
LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session.sh")


class LaunchedSession:
    """A private session kept by the launcher (session.sh --serve) until end(): HOME and the XDG
    folders of its own, an Xvfb on a display number it picks itself (so that servers started at
    the same moment never race for one) and, if asked, openbox, a sound server, a speech server
    on it and a D-Bus session bus.
    Stands in for the server's process: poll(), terminate(), kill() and wait() reach the whole
    session."""

    def __init__(self, width=1280, height=1024, window_manager=False, sound=False, session_bus=False,
                 speech=False):
        options = ["--size", f"{width}x{height}"]
        if window_manager:
            options.append("--window-manager")
        if sound:
            options.append("--sound")
        if speech:
            options.append("--speech")
        if session_bus:
            options.append("--session-bus")
        self.process = subprocess.Popen([LAUNCHER, *options, "--serve"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        announced = self.process.stdout.readline().strip()
        if not announced:
            self.process.wait()
            raise RuntimeError("the X session did not start")
        with open(announced, "rb") as environment:
            pairs = (entry.split(b"=", 1) for entry in environment.read().split(b"\0") if entry)
            self.env = {os.fsdecode(name): os.fsdecode(value) for name, value in pairs}
        self.display = self.env["DISPLAY"]

    def poll(self):
        return self.process.poll()

    def end(self):
        """Ends everything the session started and removes its folder."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        self.process.wait()
        self.process.stdout.close()

    terminate = kill = end

    def wait(self, timeout=None):
        return self.process.wait(timeout)


def start_xvfb(width, height):
    """An Xvfb of a session of its own; returns the session, which stands in for the server's
    process, and the display once it accepts clients."""
    session = LaunchedSession(width, height)
    return session, session.display


class XSession:
    WIDTH, HEIGHT = 1280, 1024

    def __init__(self, window_manager=False, session_bus=False, sound=False, speech=False):
        self.xvfb = LaunchedSession(self.WIDTH, self.HEIGHT, window_manager=window_manager,
                                    session_bus=session_bus, sound=sound, speech=speech)
        self.display = self.xvfb.display
        self.window_manager = window_manager
        self.env = dict(self.xvfb.env, LC_ALL="C.UTF-8")
        self.home = self.env["HOME"]
        self.program = None

    def server_state(self):
        """Whether the X server still answers, for a failure's message."""
        answer = subprocess.run(["xdpyinfo"], env=self.env, capture_output=True, text=True)
        server = "exited" if self.xvfb.poll() is not None else "running"
        return (f"Xvfb {self.display} {server}, "
                + ("answering" if answer.returncode == 0 else f"not answering: {answer.stderr.strip()}"))

    def start(self, argv, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        self.program = subprocess.Popen(argv, env=env)
        return self.program

    def exit_problem(self, timeout=10):
        """What was wrong with the program's ending within timeout seconds; None for a clean exit."""
        try:
            code = self.program.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return "did not end"
        return None if code == 0 else f"exited with {code}"

    def run(self, *argv):
        return subprocess.run(list(argv), env=self.env, check=True, capture_output=True, text=True).stdout

    def wait_for_window(self, title, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                self.check_title(found[0], title)
                return found[0]
            if self.program and self.program.poll() is not None:
                raise RuntimeError(f"the program exited with {self.program.returncode} before '{title}' showed"
                                   f" ({self.server_state()})")
            time.sleep(0.05)
        raise RuntimeError(f"no window titled '{title}'")

    def window_gone(self, title, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if not found:
                return True
            time.sleep(0.05)
        return False

    def titles(self, window):
        """The title as the window manager reads it (_NET_WM_NAME) and as older clients read it
        (WM_NAME)."""
        names = {}
        for line in self.run("xprop", "-id", window, "-notype", "_NET_WM_NAME", "WM_NAME").splitlines():
            name, _, value = line.partition(" = ")
            names[name.strip()] = value.strip()[1:-1] if value.startswith('"') else None
        return names.get("_NET_WM_NAME"), names.get("WM_NAME")

    def check_title(self, window, title):
        """Both title properties must be exactly title: nothing added by the toolkit."""
        names = self.titles(window)
        if names != (title, title):
            raise RuntimeError(f"the window '{title}' is titled {names} (_NET_WM_NAME, WM_NAME)")

    def windows_named(self, title):
        """Visible windows whose WM_NAME or _NET_WM_NAME begins with title."""
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}"],
                              env=self.env, capture_output=True, text=True).stdout.split()

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        info = self.run("xwininfo", "-id", window)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def screenshot(self):
        dump = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True, capture_output=True).stdout
        return Screen.from_xwd(dump)

    def window_picture(self, window):
        """What a window shows, read from the window itself, its top left corner at 0, 0: a
        picture of the whole screen shows some dialogs black."""
        dump = subprocess.run(["xwd", "-id", window, "-silent"], env=self.env, check=True,
                              capture_output=True).stdout
        return Screen.from_xwd(dump)

    def save_png(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)

    def program_windows(self):
        """The program's windows that show on the screen, its menus included."""
        return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                                  env=self.env, capture_output=True, text=True).stdout.split())

    def open_menu(self, x, y, timeout=10):
        """Clicks a menu's caption in the menu bar and waits until the menu shows, so that keys
        sent next reach it."""
        before = self.program_windows()
        self.click(x, y)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.program_windows() - before:
                return
            time.sleep(0.05)
        raise RuntimeError(f"no menu opened at {x}, {y}")

    def click(self, x, y, button=1):
        # The move and the click travel in order on one connection, so no --sync (which waits
        # for a motion that never comes when the pointer is already there).
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def drag(self, start, end, button):
        """Presses button at start, moves with it held and releases it at end."""
        self.run("xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", str(button))
        time.sleep(0.05)
        self.run("xdotool", "mousemove", str(end[0]), str(end[1]))
        time.sleep(0.05)
        self.run("xdotool", "mouseup", str(button))

    def key(self, *keys):
        self.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "20", text)

    def close(self):
        if self.program and self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.xvfb.end()


class Screen:
    """A true-colour screen dump, each pixel blue, green, red (and a pad byte at 32 bits)."""

    def __init__(self, raw, width, height, stride, pixel_bytes):
        self.raw, self.width, self.height = raw, width, height
        self.stride, self.pixel_bytes = stride, pixel_bytes

    @classmethod
    def from_xwd(cls, dump):
        header = struct.unpack(">25I", dump[:100])
        header_size, byte_order, bits_per_pixel = header[0], header[7], header[11]
        width, height, stride, colours = header[4], header[5], header[12], header[19]
        if bits_per_pixel not in (24, 32) or byte_order != 0:
            raise RuntimeError(f"expected a little-endian true-colour screen dump, not {header}")
        return cls(dump[header_size + colours * 12:], width, height, stride, bits_per_pixel // 8)

    def pixel(self, x, y):
        offset = y * self.stride + x * self.pixel_bytes
        blue, green, red = self.raw[offset:offset + 3]
        return red, green, blue

    def region(self, x, y, width, height):
        """The pixels of a rectangle as red, green, blue bytes."""
        return bytes(channel for row in range(height) for column in range(width)
                     for channel in self.pixel(x + column, y + row))
