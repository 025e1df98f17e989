#!/usr/bin/env python3
"""What a desktop shows of the program, in a real X server: the window icon at every size a
task switcher or dock asks for, and the status line at the desktop font sizes players use. The
desktop's platform theme gives Qt its system font, and each of the three panels must show its
text whole, inside its frame, with the board keeping its designed size.

The desktop font reaches Qt through the KDE platform theme built into Qt, which reads the font
from a kdeglobals file in the private XDG_CONFIG_HOME; the menu bar, which follows the desktop
font, shows that it took effect. At Qt's own default font, where a real game's texts fit, the
status line is the classic one, its text as large as the menus'. At larger fonts the line grows
below the board with its text, which reads larger than at the default font (as far as the
window's width allows, no larger than the menus'), its panels wherever their frames show them.

    desktop_look_e2e.py PROGRAM [SCREENSHOT_FOLDER]
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import CLIENT_HEIGHT, CLIENT_WIDTH, STATUS_BAR_HEIGHT, find_board  # noqa: E402

BOARD_HEIGHT = CLIENT_HEIGHT - STATUS_BAR_HEIGHT
from xsession import XSession  # noqa: E402

CLASSIC_PANEL_LEFTS = (0, 440, 570)
FRAME = 1
INK_BELOW = 110  # a pixel this dark (each channel) is text, not background or frame shading
POINT_SIZES = (None, 14, 16)  # None: no desktop theme, Qt's own default font
ICON_SIDES = {16, 22, 24, 32, 48, 64, 128, 256}
SMALL_ICON_SIDES = {side for side in ICON_SIDES if side <= 48}
ICON_WAIT_SECONDS = 20
PAINT_WAIT_SECONDS = 20
# Each pixel is a 32-bit item, which xprop counts as a C long of 8 bytes.
ICON_PROPERTY_BYTES = 8 * sum(2 + side * side for side in ICON_SIDES)


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def desktop_theme(session, point_size):
    """The environment that hands the program a desktop font of point_size."""
    if point_size is None:
        return {}
    config = session.env["XDG_CONFIG_HOME"]
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "kdeglobals"), "w", encoding="utf-8") as file:
        file.write(f"[General]\nfont=DejaVu Sans,{point_size},-1,5,50,0,0,0,0,0\n")
    return {"XDG_CURRENT_DESKTOP": "KDE", "KDE_SESSION_VERSION": "5"}


def ink(screen, x, y):
    return all(channel < INK_BELOW for channel in screen.pixel(x, y))


def ink_height(screen, left, top, width, height):
    """How many rows the text in a rectangle spans, from its highest ink to its lowest."""
    rows = [y for y in range(top, top + height)
            if any(ink(screen, x, y) for x in range(left, left + width))]
    return rows[-1] - rows[0] + 1 if rows else 0


def panel_problem(screen, left, top, width, height):
    """What is wrong with the text of one panel: none at all, or ink on the panel's inner edge,
    where a text too large for it is cut."""
    inner_left, inner_top = left + FRAME, top + FRAME
    inner_right, inner_bottom = left + width - 1 - FRAME, top + height - 1 - FRAME
    rows = range(inner_top, inner_bottom + 1)
    columns = range(inner_left, inner_right + 1)
    if not any(ink(screen, x, y) for y in rows for x in columns):
        return "shows no text"
    edges = [(x, inner_top) for x in columns] + [(x, inner_bottom) for x in columns]
    edges += [(inner_left, y) for y in rows] + [(inner_right, y) for y in rows]
    touching = [point for point in edges if ink(screen, *point)]
    if touching:
        return f"has text running into its edge at {touching[:3]}"
    return None


def icon_sides(session, window):
    # xprop reads only the start of a long property unless told how much to read.
    listing = session.run("xprop", "-len", str(ICON_PROPERTY_BYTES), "-id", window, "_NET_WM_ICON")
    return {int(width) for width, height in re.findall(r"Icon \((\d+) x (\d+)\)", listing)
            if width == height}


def check_window_icon(session, window):
    """The icon handed to the window system (_NET_WM_ICON): the sizes of title bars and task bars
    from the moment the window is mapped, every size up to 256 px once the window is on screen."""
    sides = icon_sides(session, window)
    if not SMALL_ICON_SIDES <= sides:
        fail(f"the window is mapped with an icon of {sorted(sides)} px, not all of "
             f"{sorted(SMALL_ICON_SIDES)}")
    deadline = time.monotonic() + ICON_WAIT_SECONDS
    while not ICON_SIDES <= sides:
        if time.monotonic() > deadline:
            fail(f"the window icon comes in {sorted(sides)} px, not all of {sorted(ICON_SIDES)}")
        time.sleep(0.1)
        sides = icon_sides(session, window)


def find_panels(screen, x, status_top, status_height):
    """The panels of the status line, as (left, width) from the window's left: each begins at the
    dark left side of its sunken frame, just after the light right side of the one before it."""
    row = status_top + status_height // 2
    dark, light = screen.pixel(x, row), screen.pixel(x + CLIENT_WIDTH - 1, row)
    lefts = [0] + [column for column in range(1, CLIENT_WIDTH)
                   if screen.pixel(x + column, row) == dark
                   and screen.pixel(x + column - 1, row) == light]
    return [(left, right - left) for left, right in zip(lefts, lefts[1:] + [CLIENT_WIDTH])]


def status_text_height(screen, x, panels, status_top, status_height):
    """How many rows the texts of the last two panels span: "Failed attempts: 0" and "Elapsed
    time: 00:00" reach from an ascender (l, d) down to a descender (p), as the menus' captions
    "File Audio History Help" do, so they span as many rows only at the same pixel size."""
    heights = {ink_height(screen, x + left + FRAME, status_top + FRAME, width - 2 * FRAME,
                          status_height - 2 * FRAME) for left, width in panels[1:]}
    if len(heights) != 1:
        fail(f"the status panels' texts span {sorted(heights)} px")
    return heights.pop()


def painted_window(session, window, name):
    """The board of the window and a screenshot of it, once the window has drawn its board and
    the text of each of its three status panels: the screenshot the checks read shows the
    window as it stays."""
    deadline = time.monotonic() + PAINT_WAIT_SECONDS
    while True:
        board = find_board(session, window)
        if board is not None:
            x, y, _, height = session.geometry(window)
            screen = session.screenshot()
            status_top = board.top + BOARD_HEIGHT
            status_height = y + height - status_top
            panels = find_panels(screen, x, status_top, status_height)
            if len(panels) == 3 and all(
                    panel_problem(screen, x + left, status_top, width, status_height) != "shows no text"
                    for left, width in panels):
                return board, screen
        if time.monotonic() > deadline:
            fail(f"{name}: no board with its status line drawn within {PAINT_WAIT_SECONDS} s")
        time.sleep(0.05)


def check_point_size(program, point_size, screenshot_folder):
    """The status line at a desktop font; returns the heights of the menus and of the status
    line's text."""
    name = f"{point_size} pt" if point_size else "default font"
    session = XSession()
    try:
        session.start([program], desktop_theme(session, point_size))
        window = session.wait_for_window("Brivando")
        if point_size is None:
            check_window_icon(session, window)
        x, y, width, height = session.geometry(window)
        board, screen = painted_window(session, window, name)
        top = board.top
        status_top = top + BOARD_HEIGHT
        status_height = y + height - status_top
        if width != CLIENT_WIDTH or screen.pixel(x + 3, status_top - 1) != screen.pixel(x + 3, top) \
                or screen.pixel(x + 3, status_top) == screen.pixel(x + 3, top):
            fail(f"{name}: the window is {width} wide, the board not {CLIENT_WIDTH}x{BOARD_HEIGHT}")
        if status_height < STATUS_BAR_HEIGHT or (point_size is None and status_height != STATUS_BAR_HEIGHT):
            fail(f"{name}: the status line is {status_height} high")
        if screenshot_folder:
            session.save_png(os.path.join(screenshot_folder, f"status-line-{point_size or 'default'}.png"))
        panels = find_panels(screen, x, status_top, status_height)
        if len(panels) != 3 or (point_size is None and [left for left, _ in panels] != list(CLASSIC_PANEL_LEFTS)):
            fail(f"{name}: the status line shows the panels {panels}")
        for index, (left, panel_width) in enumerate(panels):
            problem = panel_problem(screen, x + left, status_top, panel_width, status_height)
            if problem:
                fail(f"{name}: status panel {index} {problem}")
        menus = ink_height(screen, x, y, width, top - y)
        return menus, status_text_height(screen, x, panels, status_top, status_height)
    finally:
        session.close()


def main():
    program = sys.argv[1]
    screenshot_folder = sys.argv[2] if len(sys.argv) > 2 else None
    looks = {size: check_point_size(program, size, screenshot_folder) for size in POINT_SIZES}
    menus = {size: menu for size, (menu, _) in looks.items()}
    status = {size: text for size, (_, text) in looks.items()}
    # The larger desktop font did reach the program: its menu bar grew with it.
    if not menus[None] < menus[14] < menus[16]:
        fail(f"the desktop font did not reach the program (menu text heights {menus})")
    # At Qt's own default font the texts of a real game fit the classic panels at the
    # desktop's size; at larger fonts the line's text grows too, no larger than the menus'.
    if status[None] != menus[None]:
        fail(f"default font: the status line's text spans {status[None]} px, the menus' {menus[None]} px")
    for size in (14, 16):
        if not status[None] < status[size] <= menus[size]:
            fail(f"{size} pt: the status line's text spans {status[size]} px (default font:"
                 f" {status[None]} px, menus: {menus[size]} px)")
    print(f"PASS: the window icon at every size; the status line shows its texts whole at every font size"
          f" (menu text {menus}, status text {status})")


if __name__ == "__main__":
    main()
