#!/usr/bin/env python3
"""What the desktop shows and delivers, in a real X server with a window manager (openbox):
every window's title exactly as captioned, right-button releases settling by where they happen
and none while How To Play is open, dialogs that a restore from minimised leaves as they were,
the error box, and the close box ending the program.

    desktop_e2e.py PROGRAM
"""

import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import find_board  # noqa: E402
from xsession import XSession  # noqa: E402

RIGHT = 3

HISTORY = (b"\xef\xbb\xbf[Ann]\r\nTiempo=01:00\r\nIntentos=5\r\n\r\n"
           b"[Bob]\r\nTiempo=02:00\r\nIntentos=3\r\n\r\n")
ANOTHER_RESULT = b"[Cid]\r\nTiempo=00:10\r\nIntentos=1\r\n\r\n"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_until(condition, what, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    fail(what)


class MainWindow:
    def __init__(self, session):
        self.session = session
        self.window = session.wait_for_window("Brivando")
        wait_until(lambda: find_board(session, self.window) is not None, "no green board in the window")
        self.geometry = find_board(session, self.window)

    def picture(self, tag):
        return self.geometry.picture(self.session.screenshot(), tag)

    def menu(self, menu_index, steps_up):
        """Opens the menu_index-th menu and picks the item steps_up from its bottom. Going up
        from the top of a menu wraps round to its bottom, whether or not an item starts
        highlighted; separators are skipped."""
        self.session.open_menu(*self.geometry.file_menu())
        self.session.key(*(["Right"] * menu_index + ["Up"] * steps_up + ["Return"]))

    def show_how_to_play(self):
        """Opens How To Play and closes it. The program takes input in the order the X server
        delivers it, so its answer to these keys shows that any input sent before them was
        handled: a check that a release did nothing may look once they are answered."""
        self.menu(3, 2)
        self.session.wait_for_window("How To Play")
        self.session.key("Return")
        if not self.session.window_gone("How To Play"):
            fail("'How To Play' did not close")


def check_dialog_titles(session, board):
    for menu_index, steps_up, title, close_keys in (
            (3, 2, "How To Play", ["Return"]),
            (3, 1, "About Brivando", ["Return"]),
            (1, 1, "Select Song", None)):
        board.menu(menu_index, steps_up)
        dialog = session.wait_for_window(title)
        if close_keys:
            session.key(*close_keys)
        else:
            session.run("wmctrl", "-i", "-c", dialog)  # the close box
        if not session.window_gone(title):
            fail(f"'{title}' did not close")


def turn(board, tag, back):
    board.session.click(*board.geometry.card(tag))
    wait_until(lambda: board.picture(tag) != back, f"card {tag} did not turn")
    return board.picture(tag)


def find_a_miss(board, back):
    """Two cards of different faces, left turned."""
    for first in range(0, 36, 2):
        second = first + 1
        if turn(board, first, back) != turn(board, second, back):
            return first, second
        board.session.click(*board.geometry.card(second), RIGHT)  # a pair: settle it, try the next two
    fail("no two cards of different faces")


def check_release_routing(session, board):
    back = board.picture(39)
    places = board.geometry
    card_a, card_b = places.card(38), places.card(39)
    cases = [  # press, release, settles
        ("card", card_a, "another card", card_b, True),
        ("card", card_a, "the gap between cards", places.gap(), True),
        ("the gap between cards", places.gap(), "a card", card_b, True),
        ("card", card_a, "the status bar", places.status_bar(), False),
        ("card", card_a, "the menu bar", places.menu_bar(), False),
        ("card", card_a, "outside the window", places.outside(), False),
        ("the gap between cards", places.gap(), "the status bar", places.status_bar(), False),
        ("the status bar", places.status_bar(), "a card", card_b, True),
        ("the status bar", places.status_bar(), "the gap between cards", places.gap(), True),
        ("the menu bar", places.menu_bar(), "a card", card_b, True),
    ]
    first, second = find_a_miss(board, back)
    face = board.picture(first)
    for pressed, start, released, end, settles in cases:
        session.drag(start, end, RIGHT)
        if settles:
            wait_until(lambda: board.picture(first) == back,
                       f"a right press on {pressed} released over {released} did not settle")
            turn(board, first, back)
            turn(board, second, back)
        else:
            board.show_how_to_play()
            wait_until(lambda: board.picture(first) == face,
                       f"a right press on {pressed} released over {released} settled")
    # Leave the board settled for what follows.
    session.click(*places.card(first), RIGHT)
    wait_until(lambda: board.picture(first) == back, "a right click on a card did not settle")


def check_release_under_how_to_play(session, board):
    """While How To Play is open it is modal: the other windows take no input, so a right
    release settles nothing, whether over the box lying on the board or over the board beside
    it. Once the box is closed the same release settles."""
    back = board.picture(39)
    # Two face-down cards of different faces, left turned; a pair found on the way is settled.
    face_down = [tag for tag in range(40) if board.picture(tag) == back]
    while True:
        first, second = face_down[:2]
        face = turn(board, first, back)
        if turn(board, second, back) != face:
            break
        session.click(*board.geometry.card(second), RIGHT)
        face_down = face_down[2:]
    for released in ("over How To Play", "over the board beside it"):
        board.menu(3, 2)
        box = session.wait_for_window("How To Play")
        x, y, width, height = session.geometry(box)
        beside = next(board.geometry.card(tag) for tag in range(40)
                      if not (x <= board.geometry.card(tag)[0] < x + width
                              and y <= board.geometry.card(tag)[1] < y + height))
        where = (x + 10, y + 10) if released == "over How To Play" else beside
        session.drag(where, (where[0] + 2, where[1] + 2), RIGHT)
        # The box's answer to a key sent after the release shows that the release was handled.
        session.key("Return")
        if not session.window_gone("How To Play"):
            fail("'How To Play' did not close")
        wait_until(lambda: board.picture(first) == face,
                   f"with How To Play open, a right release {released} settled")
    session.click(*beside, RIGHT)
    wait_until(lambda: board.picture(first) == back, "after How To Play closed, a right click did not settle")


def client_pixels(session, window):
    x, y, width, height = session.geometry(window)
    return (x, y), session.window_picture(window).region(0, 0, width, height)


def steady_pixels(session, window):
    """The window's pixels once two looks in a row find them the same: all of a change drawn."""
    looks = [client_pixels(session, window)]
    wait_until(lambda: looks.append(client_pixels(session, window)) or looks[-1] == looks[-2],
               "the window did not stop changing")
    return looks[-1]


def check_restore_keeps_the_viewer(session, board, history_file):
    board.menu(2, 1)
    viewer = session.wait_for_window("Game History")
    session.run("xdotool", "windowmove", "--sync", viewer, "40", "60")
    x, y, _, _ = session.geometry(viewer)
    unselected = steady_pixels(session, viewer)
    session.click(x + 100, y + 36)  # selects the first row
    wait_until(lambda: client_pixels(session, viewer) != unselected, "the click selected no row")
    before = steady_pixels(session, viewer)
    with open(history_file, "ab") as file:
        file.write(ANOTHER_RESULT)
    for minimised, what in ((viewer, "the viewer"), (board.window, "the main window")):
        session.run("xdotool", "windowminimize", "--sync", minimised)
        session.run("xdotool", "windowactivate", "--sync", minimised)
        session.run("xdotool", "windowactivate", "--sync", viewer)
        wait_until(lambda: client_pixels(session, viewer) == before,
                   f"restoring {what} moved the viewer, reloaded its list or dropped its selection")

    # The Reset question, answered No; then Close.
    session.click(x + 225 + 37, y + 145 + 12)
    session.wait_for_window("Confirmation")
    session.key("Escape")
    if not session.window_gone("Confirmation"):
        fail("the question did not close")
    session.click(x + 306 + 37, y + 145 + 12)  # Close
    if not session.window_gone("Game History"):
        fail("the viewer did not close")


def check_error_box_title(session, board, history_file):
    os.remove(history_file)
    unopenable = socket.socket(socket.AF_UNIX)  # a file that cannot be opened, even by root
    unopenable.bind(history_file)
    board.menu(2, 1)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        boxes = [window for window in session.windows_named("Brivando") if window != board.window]
        if boxes:
            session.check_title(boxes[0], "Brivando")
            break
        time.sleep(0.05)
    else:
        fail("no error box")
    session.key("Return")
    session.wait_for_window("Game History")
    session.key("Return")
    if not session.window_gone("Game History"):
        fail("the viewer did not close")


def main():
    program = sys.argv[1]
    session = XSession(window_manager=True)
    try:
        history_file = os.path.join(session.env["XDG_DATA_HOME"], "Brivando", "Historial.dat")
        os.makedirs(os.path.dirname(history_file))
        with open(history_file, "wb") as file:
            file.write(HISTORY)
        session.start([program])
        board = MainWindow(session)

        check_dialog_titles(session, board)
        check_release_routing(session, board)
        check_release_under_how_to_play(session, board)
        check_restore_keeps_the_viewer(session, board, history_file)
        check_error_box_title(session, board, history_file)

        # The close box (Alt+F4 asks openbox to close the focused window) ends the program.
        session.run("xdotool", "windowactivate", "--sync", board.window)
        session.key("alt+F4")
        problem = session.exit_problem()
        if problem:
            fail(f"after its close box, the program {problem}")
        print("PASS: titles, release routing (none while How To Play is open), restored dialogs, error box"
              " and close box")
    finally:
        session.close()


if __name__ == "__main__":
    main()
