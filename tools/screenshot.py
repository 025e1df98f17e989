#!/usr/bin/env python3
"""Takes the README's screenshot: a game in progress, with a few pairs found and two cards
turned. Usage: tools/screenshot.py PROGRAM OUTPUT.png"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from board_e2e import Board  # noqa: E402
from xsession import XSession  # noqa: E402


def main():
    program, output = sys.argv[1], sys.argv[2]
    session = XSession()
    try:
        session.start([program])
        window = session.wait_for_window("Brivando")
        time.sleep(0.5)
        board = Board(session, window)
        back = board.picture(session.screenshot(), 0)
        faces = {}
        for tag in range(40):
            board.click(tag)
            faces[tag] = board.wait_for(tag, back)
            if tag % 2:
                board.settle_in_gap()
                board.wait_for(tag, faces[tag])
        pairs = {}
        for tag, picture in faces.items():
            pairs.setdefault(picture, []).append(tag)
        for first, second in list(pairs.values())[:6]:
            board.click(first)
            board.wait_for(first, back)
            board.click(second)
            board.wait_for(second, back)
            board.settle_in_gap()
        first, second = list(pairs.values())[7][0], list(pairs.values())[8][0]
        board.click(first)
        board.click(second)
        time.sleep(2.5)
        session.run("import", "-window", window, output)
    finally:
        session.close()


if __name__ == "__main__":
    main()
