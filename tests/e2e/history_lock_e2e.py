#!/usr/bin/env python3
"""The result of a finished game is saved while another copy of the game holds the history: the
windows go on repainting while the save waits, and the save completes once the other copy is
done, keeping both results."""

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
REPAINTS = 3
# Far longer than a repaint takes, on a busy machine too.
PATIENCE_S = 20
COVER = CARD + 20


def hold_history(helper, folder):
    """Another copy of the game, as the history helper: it takes the history's lock, says so,
    and holds it until told to go on; then it saves its own result."""
    holder = subprocess.Popen([helper, "hold", folder, HOLDER, "told"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if holder.stdout.readline() != "ready\n":
        fail("the holder did not start")
    holder.stdin.write("\n")
    holder.stdin.flush()
    if holder.stdout.readline() != "locked\n":
        fail("the holder did not take the lock")
    return holder


def wait_for_picture(session, board, wanted, what):
    """Seconds until the first card's place shows a picture that wanted() accepts."""
    start = time.monotonic()
    while not wanted(board.picture(session.screenshot(), 0)):
        if time.monotonic() - start > PATIENCE_S:
            fail(what)
        time.sleep(0.02)
    return time.monotonic() - start


def repaint_delay(session, board, expected):
    """Covers the first card with another window, uncovers it and returns how long the board
    took to show the card again."""
    x, y = board.geometry.origin(0)
    cover = subprocess.Popen(["xlogo", "-geometry", f"{COVER}x{COVER}+{x - 10}+{y - 10}"],
                             env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for_picture(session, board, lambda picture: picture != expected, "the cover did not show")
    cover.terminate()
    cover.wait()
    return wait_for_picture(session, board, lambda picture: picture == expected,
                            "the board was not drawn again while the save waited")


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
        # The save starts with the key; the windows it leaves uncovered are drawn after it.
        session.key("Return")
        delays = [repaint_delay(session, board, expected) for _ in range(REPAINTS)]
        if holder.poll() is not None:
            fail(f"the holder ended with {holder.returncode} before it was told to")
        holder.stdin.write("\n")
        holder.stdin.flush()
        if holder.wait(timeout=PATIENCE_S) != 0:
            fail(f"the holder ended with {holder.returncode}")

        # Saved only now, after the holder's result: the save waited through every repaint.
        session.wait_for_window("Game History")
        with open(os.path.join(folder, "Historial.dat"), "rb") as file:
            data = file.read()
        places = [data.find(f"[{name}]".encode()) for name in (HOLDER, PLAYER)]
        if -1 in places or places != sorted(places):
            fail(f"the history does not hold the holder's result and then the player's: {data!r}")
        print(f"PASS: {len(delays)} repaints while the save waited, the slowest after "
              f"{max(delays):.3f} s; both results saved")
    finally:
        session.close()


if __name__ == "__main__":
    main()
