#!/usr/bin/env python3
"""Starts an installed Brivando under a private X server and checks that its window maps and
that the song dialog lists the songs installed beside it.

    installed_e2e.py PROGRAM
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import CLIENT_WIDTH  # noqa: E402
from xsession import XSession  # noqa: E402

LIST_LEFT, LIST_TOP, LIST_WIDTH, LIST_HEIGHT = 8, 25, 257, 121
ROW_HEIGHT = 13
LIST_WAIT_SECONDS = 20


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def dark_rows(screen, left, top):
    """How many song rows of the list show text."""
    rows = 0
    for row in range(LIST_HEIGHT // ROW_HEIGHT):
        y0 = top + LIST_TOP + 2 + row * ROW_HEIGHT
        dark = sum(1 for y in range(y0, y0 + ROW_HEIGHT) for x in range(left + LIST_LEFT + 4, left + LIST_LEFT + 120)
                   if sum(screen.pixel(x, y)) < 200)
        rows += dark > 10
    return rows


def installed_songs(program):
    """How many songs lie beside the installed program, which it finds through the link it is
    started by."""
    folder = os.path.join(os.path.dirname(os.path.realpath(program)), "Canciones")
    return sum(1 for name in os.listdir(folder) if name.lower().endswith(".mid"))


def main():
    program = sys.argv[1]
    session = XSession()
    try:
        session.start([program])
        window = session.wait_for_window("Brivando")
        x, y, width, height = session.geometry(window)
        if width != CLIENT_WIDTH:
            fail(f"main window is {width} wide")
        # Audio › Select Song...: the fourth item, past the separator.
        session.open_menu(x + 60, y + 8)
        session.key("Down", "Down", "Down", "Down", "Return")
        dialog = session.wait_for_window("Select Song")
        left, top, _, _ = session.geometry(dialog)
        songs = installed_songs(program)
        if songs == 0:
            fail("no songs are installed beside the program")
        expected = min(songs, LIST_HEIGHT // ROW_HEIGHT)
        deadline = time.monotonic() + LIST_WAIT_SECONDS
        rows = dark_rows(session.screenshot(), left, top)
        while rows != expected:
            if time.monotonic() > deadline:
                fail(f"the song dialog shows {rows} rows of songs, not {expected} of the {songs}"
                     " installed")
            time.sleep(0.05)
            rows = dark_rows(session.screenshot(), left, top)
        print(f"PASS: the installed program maps its window and lists its {songs} songs"
              f" ({rows} rows in view)")
    finally:
        session.close()


if __name__ == "__main__":
    main()
