"""A private X server and the means to look at it and act on it, for end-to-end tests."""

import os
import shutil
import struct
import subprocess
import tempfile
import time


def start_xvfb(width, height):
    """An Xvfb on a display number it picks itself, so that servers started at the same moment
    never race for one; returns the process and the display once it accepts clients.

    -noreset: by default the server resets whenever its last client leaves, and drops a client
    that connects during the reset; the window manager or the program started just after a
    probe would then fail to open the display."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", f"{width}x{height}x24",
         "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        number = announced.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, f":{number}"


class XSession:
    WIDTH, HEIGHT = 1280, 1024

    def __init__(self, window_manager=False):
        self.xvfb, self.display = start_xvfb(self.WIDTH, self.HEIGHT)
        self.home = tempfile.mkdtemp(prefix="brivando-e2e-")
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "QT_SCALE_FACTOR"):
            self.env.pop(name, None)
        self.env.update(
            DISPLAY=self.display,
            HOME=self.home,
            XDG_DATA_HOME=os.path.join(self.home, "data"),
            XDG_CONFIG_HOME=os.path.join(self.home, "config"),
            XDG_RUNTIME_DIR=self.home,
            QT_QPA_PLATFORM="xcb",
            LC_ALL="C.UTF-8",
        )
        self._wait_for_server()
        self.window_manager = self._start_window_manager() if window_manager else None
        self.program = None

    def _wait_for_server(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if subprocess.run(["xdpyinfo"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.05)
        raise RuntimeError("Xvfb did not start")

    def _start_window_manager(self):
        """openbox, ready once it has announced itself on the root window."""
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                  capture_output=True, text=True).stdout
            if "window id" in root:
                return manager
            time.sleep(0.05)
        manager.kill()
        raise RuntimeError("openbox did not start")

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

    def save_png(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)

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
        if self.window_manager:
            self.window_manager.terminate()
            self.window_manager.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)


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
