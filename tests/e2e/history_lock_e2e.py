#!/usr/bin/env python3
"""The result of a finished game is saved while another copy of the game holds the history for
a few seconds: the windows go on repainting throughout, and the save completes once the other
copy is done, keeping both results."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import CARD  # noqa: E402
from board_e2e import check_fresh_board, fail, play_to_completion, start_board  # noqa: E402
from xsession import XSession  # noqa: E402

PLAYER = "Grace Hopper"
HOLDER = "Holder"
HOLD_MS = 4000
# How soon an uncovered part of the board must be drawn again.
REPAINT_S = 0.5
COVER = CARD + 20


def hold_history(helper, folder):
    """Another copy of the game, as the history helper: it takes the history's lock, says so,
    holds it HOLD_MS and then saves its own result."""
    holder = subprocess.Popen([helper, "hold", folder, HOLDER, str(HOLD_MS)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if holder.stdout.readline() != "ready\n":
        fail("the holder did not start")
    holder.stdin.write("\n")
    holder.stdin.flush()
    if holder.stdout.readline() != "locked\n":
        fail("the holder did not take the lock")
    return holder


def repaint_delay(session, board, expected):
    """Covers the first card with another window, uncovers it and returns how long the board
    took to show the card again, or None when it did not within REPAINT_S."""
    x, y = board.geometry.origin(0)
    cover = subprocess.Popen(["xlogo", "-geometry", f"{COVER}x{COVER}+{x - 10}+{y - 10}"],
                             env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    cover.terminate()
    cover.wait()
    start = time.monotonic()
    while time.monotonic() - start < REPAINT_S:
        if board.picture(session.screenshot(), 0) == expected:
            return time.monotonic() - start
        time.sleep(0.02)
    return None


def main():
    program, helper = sys.argv[1], sys.argv[2]
    session = XSession()
    try:
        board = start_board(session, program)
        play_to_completion(board, check_fresh_board(board))
        session.wait_for_window("Game Completed")
        session.type(PLAYER)
        expected = board.picture(session.screenshot(), 0)

        folder = os.path.join(session.env["XDG_DATA_HOME"], "Brivando") + "/"
        os.makedirs(folder, exist_ok=True)
        holder = hold_history(helper, folder)
        session.key("Return")
        delays = []
        while holder.poll() is None:
            delay = repaint_delay(session, board, expected)
            if delay is None and holder.poll() is None:
                fail(f"the board was not drawn again within {REPAINT_S} s while the save waited")
            delays.append(delay)
        if holder.returncode != 0:
            fail(f"the holder ended with {holder.returncode}")
        if len(delays) < 3:
            fail(f"only {len(delays)} repaints were tried while the save waited")

        session.wait_for_window("Game History")
        with open(os.path.join(folder, "Historial.dat"), "rb") as file:
            data = file.read()
        for name in (HOLDER, PLAYER):
            if f"[{name}]".encode() not in data:
                fail(f"{name}'s result is not in the history: {data!r}")
        print(f"PASS: {len(delays)} repaints while the save waited, the slowest after "
              f"{max(d for d in delays if d is not None):.3f} s; both results saved")
    finally:
        session.close()


if __name__ == "__main__":
    main()
