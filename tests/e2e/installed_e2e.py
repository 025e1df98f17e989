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


def main():
    program = sys.argv[1]
    session = XSession()
    try:
        session.start([program])
        window = session.wait_for_window("Brivando")
        x, y, width, height = session.geometry(window)
        if width != CLIENT_WIDTH:
            fail(f"main window is {width} wide")
        time.sleep(0.3)
        # Audio › Select Song...: the fourth item, past the separator.
        session.click(x + 60, y + 8)
        session.key("Down", "Down", "Down", "Down", "Return")
        dialog = session.wait_for_window("Select Song")
        time.sleep(0.3)
        left, top, _, _ = session.geometry(dialog)
        rows = dark_rows(session.screenshot(), left, top)
        if rows < 1:
            fail("the song dialog lists no songs")
        print(f"PASS: the installed program maps its window and lists {rows} songs")
    finally:
        session.close()


if __name__ == "__main__":
    main()
