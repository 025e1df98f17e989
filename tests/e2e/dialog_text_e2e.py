#!/usr/bin/python3
"""The dialogs at the desktop's text size, in a real X server, with the desktop's font handed to
Qt by the KDE platform theme as desktop_look_e2e hands it. At Qt's own default font each dialog
keeps the client area of its classic layout. At a 16 pt desktop font each grows with its text:
the text reads at least as large as the menu bar's, and every label shows its text whole.

The dialogs are opened as a screen reader or switch access opens them, through AT-SPI (the
result dialog after a whole game played with the cards' actions), and measured from pictures of
their windows, where AT-SPI tells each label's place.

Runs with Debian's Python, where python3-pyatspi installs.

    dialog_text_e2e.py PROGRAM [SCREENSHOT_FOLDER]
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assistive import Accessibility, fail, finish_game  # noqa: E402
from board import find_board  # noqa: E402
from desktop_look_e2e import desktop_theme, ink_height  # noqa: E402
from xsession import XSession  # noqa: E402

# A name that reaches from an ascender down to a descender, as the menu bar's captions do.
PLAYER = "Polly Day"
POINT_SIZES = (None, 16)  # None: no desktop theme, Qt's own default font
# Each dialog: its title, the menu item that opens it (None: the end of a game does), the
# button that closes it, the classic client area, and the start of a text it shows that reaches
# from an ascender down to a descender, whose height is measured against the menu bar's.
DIALOGS = (
    ("About Brivando", "About Brivando...", "OK", (377, 155), "by the Brivando developers"),
    ("Select Song", "Select Song...", "Cancel", (273, 217), "Song list:"),
    ("Game Completed", None, "Save", (218, 145), "Failed attempts: "),
    ("Game History", None, "Close", (389, 178), PLAYER),
)
# How far a pixel's channels may stray from the label's background and still be background.
BACKGROUND_SPREAD = 60


def label_rects(access, dialog, window_x, window_y):
    """Each label of a dialog that shows a text, by its text: its rectangle in the window."""
    pyatspi = access.pyatspi
    labels = pyatspi.findAllDescendants(
        dialog, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LABEL
        and node.name and node.getState().contains(pyatspi.STATE_SHOWING))
    rects = {}
    for label in labels:
        extents = label.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        rects[label.name] = (extents.x - window_x, extents.y - window_y, extents.width, extents.height)
    return rects


def text_rect(access, dialog, start, window_x, window_y):
    """The rectangle in the window of the first object of the dialog whose name starts so."""
    pyatspi = access.pyatspi
    node = access.wait_until(f"'{start}' showed", lambda: pyatspi.findDescendant(
        dialog, lambda node: node is not None and (node.name or "").startswith(start)))
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x - window_x, extents.y - window_y, extents.width, extents.height


def cut_at_right_edge(picture, rect):
    """Whether a label's text runs into its right edge, where a text too wide for it is cut:
    its last column holds a pixel unlike the label's background (its top left pixel, where no
    text of a label sits)."""
    x, y, width, height = rect
    background = picture.pixel(x, y)
    column = x + width - 1
    return any(max(abs(a - b) for a, b in zip(picture.pixel(column, row), background))
               > BACKGROUND_SPREAD for row in range(y, y + height))


def check_dialog(session, access, app, point_size, menu_text, spec, screenshot_folder):
    title, _, button, classic, measured = spec
    name = f"{point_size} pt" if point_size else "default font"
    dialog = access.dialog(app, title)
    window = session.wait_for_window(title)
    x, y, width, height = session.geometry(window)
    picture = session.window_picture(window)
    if screenshot_folder:
        session.run("import", "-window", window, os.path.join(
            screenshot_folder, f"{title.replace(' ', '-')}-{point_size or 'default'}.png"))
    if point_size is None:
        if (width, height) != classic:
            fail(f"{name}: '{title}' is {width}x{height}, not its classic {classic}")
    else:
        if width <= classic[0] or height <= classic[1]:
            fail(f"{name}: '{title}' is {width}x{height}, no larger than its classic {classic}")
        text = ink_height(picture, *text_rect(access, dialog, measured, x, y))
        if text < menu_text:
            fail(f"{name}: in '{title}' the text '{measured}' spans {text} px, the menus' {menu_text} px")
        for label, rect in label_rects(access, dialog, x, y).items():
            if cut_at_right_edge(picture, rect):
                fail(f"{name}: in '{title}' the label '{label}' is cut at its right edge ({rect})")
    return dialog


def check_point_size(program, point_size, screenshot_folder):
    session = XSession(session_bus=True)
    try:
        access = Accessibility(session)
        env = dict(desktop_theme(session, point_size), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        process = session.start([program], env)
        window = session.wait_for_window("Brivando")
        app = access.application(process)
        x, y, width, _ = session.geometry(window)
        board = access.wait_until("the board showed", lambda: find_board(session, window))
        menu_text = ink_height(session.screenshot(), x, y, width, board.top - y)
        pyatspi = access.pyatspi
        for spec in DIALOGS:
            title, item, button = spec[:3]
            if item:
                access.act(access.menu_item(app, item), "Press")
            elif title == "Game Completed":
                finish_game(access, app)
            dialog = check_dialog(session, access, app, point_size, menu_text, spec, screenshot_folder)
            if title == "Game Completed":
                field = access.wait_for(dialog, pyatspi.ROLE_TEXT, "Enter your name:")
                field.queryEditableText().setTextContents(PLAYER)
            access.press(dialog, pyatspi.ROLE_PUSH_BUTTON, button)
            access.gone(app, pyatspi.ROLE_DIALOG, title)
        if process.poll() is not None:
            fail(f"the program ended with {process.returncode}")
        return menu_text
    finally:
        session.close()


def main():
    program = sys.argv[1]
    screenshot_folder = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    if len(sys.argv) > 3:
        # One point size, in a process of its own: pyatspi keeps to the first session bus it
        # reaches.
        point_size = int(sys.argv[3]) or None
        print(check_point_size(program, point_size, screenshot_folder))
        return
    menus = {}
    for size in POINT_SIZES:
        run = subprocess.run([sys.executable, __file__, program, screenshot_folder or "", str(size or 0)],
                             stdout=subprocess.PIPE, text=True)
        if run.returncode != 0:
            print(run.stdout, end="")
            sys.exit(1)
        menus[size] = int(run.stdout.split()[-1])
    # The larger desktop font did reach the program: its menus grew with it.
    if not menus[None] < menus[16]:
        fail(f"the desktop font did not reach the program (menu text heights {menus})")
    print(f"PASS: the dialogs keep their classic sizes at the default font; at 16 pt they grow, their"
          f" text at least the menus' {menus[16]} px and every label whole")


if __name__ == "__main__":
    main()
