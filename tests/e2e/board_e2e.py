#!/usr/bin/env python3
"""Plays a whole game in the real program under a real X server: the board maps, a click turns
a card, every pair is found, the result is saved under a typed name, the history file on disk
holds exactly the expected bytes, and the history viewer lists the result: its one row is the
one that deleting the chosen row erases from the file."""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import CARDS, CLIENT_HEIGHT, CLIENT_WIDTH, GREEN, find_board  # noqa: E402
from xsession import XSession  # noqa: E402

PLAYER = "Ada Lovelace"
BOM = b"\xef\xbb\xbf"
# The history viewer's list in its window, its frame, and a line through its first row.
LIST_LEFT, LIST_TOP, LIST_WIDTH, LIST_HEIGHT = 8, 8, 373, 130
LIST_FRAME = 3
FIRST_ROW = 36


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


class Board:
    def __init__(self, session, window):
        self.session = session
        _, y, width, height = session.geometry(window)
        if width != CLIENT_WIDTH:
            fail(f"window is {width} wide, not {CLIENT_WIDTH}")
        # The menu bar sits above the board; the board starts at the first green row.
        self.geometry = find_board(session, window)
        if self.geometry is None:
            fail("no green board in the window")
        if y + height - self.geometry.top != CLIENT_HEIGHT:
            fail(f"board and status bar are {y + height - self.geometry.top} high, not {CLIENT_HEIGHT}")

    def picture(self, screen, tag):
        return self.geometry.picture(screen, tag)

    def click(self, tag, button=1):
        self.session.click(*self.geometry.card(tag), button)

    def settle_in_gap(self):
        # A right release in the gap between the first two cards settles like one on a card.
        self.session.click(*self.geometry.gap(), 3)

    def wait_for(self, tag, differs_from, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            picture = self.picture(self.session.screenshot(), tag)
            if picture != differs_from:
                return picture
            time.sleep(0.02)
        fail(f"card {tag} did not change")


def wait_until(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    fail(what)


def start_board(session, program):
    """Starts the program and returns its board once the main window shows it."""
    session.start([program])
    window = session.wait_for_window("Brivando")
    wait_until(lambda: find_board(session, window) is not None, "no green board in the window")
    return Board(session, window)


def read(path):
    with open(path, "rb") as file:
        return file.read()


def inked_lines(session, viewer):
    """How many lines of pixels across the inside of the history viewer's list show anything
    but one colour: the header's, and those of the rows."""
    screen = session.window_picture(viewer)
    inked = 0
    left, top = LIST_LEFT + LIST_FRAME, LIST_TOP + LIST_FRAME
    for line in range(top, top + LIST_HEIGHT - 2 * LIST_FRAME):
        pixels = {screen.pixel(column, line) for column in range(left, left + LIST_WIDTH - 2 * LIST_FRAME)}
        inked += len(pixels) > 1
    return inked


def check_listed(session, history):
    """The viewer lists the result: the list shows a row, and choosing it and deleting it erases
    the result from the file, as the deletion finds the section by the row's name, and takes
    the row from the list."""
    viewer = session.wait_for_window("Game History")
    x, y, _, _ = session.geometry(viewer)
    looks = [inked_lines(session, viewer)]
    wait_until(lambda: looks.append(inked_lines(session, viewer)) or 0 < looks[-1] == looks[-2],
               "the list was not drawn")
    listed = looks[-1]
    session.click(x + 100, y + FIRST_ROW)  # chooses the first row
    session.key("Delete")
    session.wait_for_window("Confirmation")
    session.key("Return")  # Yes is the question's default
    if not session.window_gone("Confirmation"):
        fail("the question did not close")
    wait_until(lambda: read(history) == BOM, "deleting the first row did not erase the result")
    wait_until(lambda: inked_lines(session, viewer) < listed, "the list showed no row that went")


def check_fresh_board(board):
    screen = board.session.screenshot()
    back = board.picture(screen, 0)
    if all(pixel == GREEN for pixel in zip(back[0::3], back[1::3], back[2::3])):
        fail("card 0 is not drawn")
    for tag in range(CARDS):
        if board.picture(screen, tag) != back:
            fail(f"card {tag} does not show the back")
    return back


def play_to_completion(board, back):
    """Turns the cards two by two to learn them, then turns every remaining pair."""
    faces, found, misses = {}, set(), 0
    for first in range(0, CARDS, 2):
        second = first + 1
        board.click(first)
        faces[first] = board.wait_for(first, back)
        board.click(second)
        faces[second] = board.wait_for(second, back)
        if faces[first] == faces[second]:
            found |= {first, second}
            if len(found) == CARDS:
                return misses
        else:
            misses += 1
        board.settle_in_gap()
        board.wait_for(second, faces[second])
    by_face = {}
    for tag, picture in faces.items():
        if tag not in found:
            by_face.setdefault(picture, []).append(tag)
    pairs = list(by_face.values())
    if any(len(pair) != 2 for pair in pairs):
        fail("the board does not hold pairs")
    for index, (first, second) in enumerate(pairs):
        board.click(first)
        board.wait_for(first, back)
        board.click(second)
        if index < len(pairs) - 1:
            board.wait_for(second, back)
            board.click(second, 3)
            board.wait_for(second, faces[second])
    return misses


def main():
    program = sys.argv[1]
    screenshot_path = sys.argv[2] if len(sys.argv) > 2 else None
    session = XSession()
    try:
        board = start_board(session, program)
        back = check_fresh_board(board)
        if screenshot_path:
            session.save_png(screenshot_path)

        misses = play_to_completion(board, back)

        session.wait_for_window("Game Completed")
        session.type(PLAYER)
        session.key("Return")
        session.wait_for_window("Game History")

        # Saved before the viewer opens.
        history = os.path.join(session.env["XDG_DATA_HOME"], "Brivando", "Historial.dat")
        data = read(history)
        expected = re.compile(
            rb"\xef\xbb\xbf\[" + PLAYER.encode() + rb"\]\r\nTiempo=\d\d:\d\d\r\nIntentos="
            + str(misses).encode() + rb"\r\n\r\n")
        if not expected.fullmatch(data):
            fail(f"history file holds {data!r}")
        check_listed(session, history)

        session.key("Return")  # Close is the viewer's default button
        if not session.window_gone("Game History"):
            fail("the history viewer did not close")
        # File › Exit: open the first menu, step past "Start New Game" to "Exit".
        session.open_menu(*board.geometry.file_menu())
        session.key("Down", "Down", "Return")
        problem = session.exit_problem()
        if problem:
            fail(f"after its window closed, the program {problem}")
        print(f"PASS: full game with {misses} failed attempts saved, listed and deleted")
    finally:
        session.close()


if __name__ == "__main__":
    main()
