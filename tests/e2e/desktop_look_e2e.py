#!/usr/bin/env python3
"""What a desktop shows of the program, in a real X server: the window icon at every size a
task switcher or dock asks for, and the status line at the desktop font sizes players use. The
desktop's platform theme gives Qt its system font, and each of the three panels must show its
text whole, inside its frame, with the board keeping its designed size.

The desktop font reaches Qt through the KDE platform theme built into Qt, which reads the font
from a kdeglobals file in the private XDG_CONFIG_HOME; the menu bar, which follows the desktop
font, shows that it took effect. At Qt's own default font, where a real game's texts fit, the
status line's text is as large as the menus'.

    desktop_look_e2e.py PROGRAM [SCREENSHOT_FOLDER]
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import CLIENT_HEIGHT, CLIENT_WIDTH, STATUS_BAR_HEIGHT, find_board  # noqa: E402
from xsession import XSession  # noqa: E402

PANELS = ((0, 440), (440, 130), (570, CLIENT_WIDTH - 570))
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


def panel_problem(screen, left, top, width):
    """What is wrong with the text of one panel: none at all, or ink on the panel's inner edge,
    where a text too large for it is cut."""
    inner_left, inner_top = left + FRAME, top + FRAME
    inner_right, inner_bottom = left + width - 1 - FRAME, top + STATUS_BAR_HEIGHT - 1 - FRAME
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


def check_status_text_size(screen, x, y, width, board_top, status_top):
    """At Qt's own default font the status line's texts fit at the desktop's size: they read as
    large as the menus. "File Audio History Help" and "Failed attempts: 0" and "Elapsed time:
    00:00" all reach from an ascender (l, d) down to a descender (p, y), so their text spans as
    many rows only at the same pixel size."""
    menus = ink_height(screen, x, y, width, board_top - y)
    for index in (1, 2):
        left, panel_width = PANELS[index]
        panel = ink_height(screen, x + left + FRAME, status_top + FRAME, panel_width - 2 * FRAME,
                           STATUS_BAR_HEIGHT - 2 * FRAME)
        if panel != menus:
            fail(f"default font: the text of status panel {index} spans {panel} px, the menus'"
                 f" {menus} px")


def painted_window(session, window, name):
    """The board of the window and a screenshot of it, once the window has drawn its board and
    every status panel's text: the screenshot the checks read shows the window as it stays."""
    deadline = time.monotonic() + PAINT_WAIT_SECONDS
    while True:
        board = find_board(session, window)
        if board is not None:
            screen = session.screenshot()
            status_top = board.top + CLIENT_HEIGHT - STATUS_BAR_HEIGHT
            if all(panel_problem(screen, board.left + left, status_top, width) != "shows no text"
                   for left, width in PANELS):
                return board, screen
        if time.monotonic() > deadline:
            fail(f"{name}: no board with a status line drawn within {PAINT_WAIT_SECONDS} s")
        time.sleep(0.05)


def check_point_size(program, point_size, screenshot_folder):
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
        if (width, height - (top - y)) != (CLIENT_WIDTH, CLIENT_HEIGHT):
            fail(f"{name}: the board and status line take {width}x{height - (top - y)},"
                 f" not {CLIENT_WIDTH}x{CLIENT_HEIGHT}")
        if screenshot_folder:
            session.save_png(os.path.join(screenshot_folder, f"status-line-{point_size or 'default'}.png"))
        status_top = top + CLIENT_HEIGHT - STATUS_BAR_HEIGHT
        for index, (left, panel_width) in enumerate(PANELS):
            problem = panel_problem(screen, x + left, status_top, panel_width)
            if problem:
                fail(f"{name}: status panel {index} {problem}")
        if point_size is None:
            check_status_text_size(screen, x, y, width, top, status_top)
        return top - y
    finally:
        session.close()


def main():
    program = sys.argv[1]
    screenshot_folder = sys.argv[2] if len(sys.argv) > 2 else None
    menu_heights = {size: check_point_size(program, size, screenshot_folder) for size in POINT_SIZES}
    # The larger desktop font did reach the program: its menu bar grew with it.
    if not menu_heights[None] < menu_heights[14] < menu_heights[16]:
        fail(f"the desktop font did not reach the program (menu bar heights {menu_heights})")
    print(f"PASS: the window icon at every size; the status line shows its texts whole at every font size (menu bars {menu_heights})")


if __name__ == "__main__":
    main()
