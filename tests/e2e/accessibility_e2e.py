#!/usr/bin/python3
"""What a screen reader finds of the board through AT-SPI, the accessibility bus of the Linux
desktop: the real program in a private X session with a D-Bus session bus of its own, its
accessibility on as a screen reader turns it on. Each of the 40 cards is a button a reader can
press, named by where it lies and what it shows, whose states follow it: face down it can be
pressed and is not checked, turned it is checked, found it is checked and out of play, and
each change is announced as the event a reader speaks from. Cards are turned with the readers'
own press action and attempts settled with a real right click.

Runs with Debian's Python, where python3-pyatspi installs.

    accessibility_e2e.py PROGRAM
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import find_board  # noqa: E402
from xsession import XSession  # noqa: E402

CARDS = 40
CARD_NAME = re.compile(r"row (\d), column (\d), (.+)$")
LIMIT = 20  # seconds for anything to reach the accessibility bus


def place(name):
    """The tag of the card a name speaks of."""
    row, column, _ = CARD_NAME.match(name).groups()
    return (int(row) - 1) * 8 + int(column) - 1


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def wait_until(what, condition, limit=LIMIT):
    from gi.repository import GLib

    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        # Events reach their listeners through the main loop.
        while GLib.MainContext.default().iteration(False):
            pass
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    fail(f"{what} within {limit} s")


def main():
    program = sys.argv[1]
    session = XSession(session_bus=True)
    try:
        # pyatspi reaches the bus of the environment it is imported in.
        os.environ.update(session.env)
        import pyatspi

        process = session.start([program], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        window = session.wait_for_window("Brivando")
        board = find_board(session, window)
        if board is None:
            fail("no green board in the window")

        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == process.pid:
                    return app
            return None

        app = wait_until("the program showed on the accessibility bus", application)

        def cards():
            found = pyatspi.findAllDescendants(
                app, lambda node: node is not None and CARD_NAME.match(node.name or ""))
            return found if len(found) == CARDS else None

        by_place = {}
        for card in wait_until(f"{CARDS} cards showed on the accessibility bus", cards):
            by_place[place(card.name)] = card
        if sorted(by_place) != list(range(CARDS)):
            fail(f"the cards name the places {sorted(by_place)}")

        def showing(tag):
            return CARD_NAME.match(by_place[tag].name).group(3)

        def heard(tag):
            """The card's state as a screen reader words it."""
            states = by_place[tag].getState()
            checked = states.contains(pyatspi.STATE_CHECKED)
            if not states.contains(pyatspi.STATE_SENSITIVE):
                return "found" if checked else "unavailable"
            return "turned" if checked else "face down"

        # A screen reader speaks a change when the program announces it: the events of each card.
        announced = []

        def listen(event):
            if event.source is not None and CARD_NAME.match(event.source.name or ""):
                announced.append((event.source.name, event.type, event.detail1))

        pyatspi.Registry.registerEventListener(listen, "object:state-changed:checked",
                                               "object:state-changed:sensitive")

        def expect(tag, state, name=None):
            def arrived():
                return heard(tag) == state and (name is None or showing(tag) == name)
            wait_until(f"card {tag} was heard as {state}" + (f", showing {name}" if name else "")
                       + f" (it is heard as {heard(tag)}, showing {showing(tag)})", arrived)
            # Turning (and turning back) is announced as checked; being found as no longer sensitive.
            change = ("object:state-changed:checked", int(state != "face down")) \
                if state != "found" else ("object:state-changed:sensitive", 0)
            wait_until(f"card {tag} announced itself {state} ({announced[acted[0]:]})",
                       lambda: any(event[1:] == change and place(event[0]) == tag
                                   for event in announced[acted[0]:]))

        acted = [0]  # how many events had come when the last press or click was made

        def act():
            acted[0] = len(announced)

        clickable = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
        for tag, card in by_place.items():
            if card.getRole() not in clickable:
                fail(f"card {tag} has the role '{card.getRoleName()}', not a button")
            if heard(tag) != "face down" or showing(tag) != "face down":
                fail(f"card {tag} starts heard as {heard(tag)}, showing {showing(tag)}")

        def press(tag):
            actions = by_place[tag].queryAction()
            names = [actions.getName(i) for i in range(actions.nActions)]
            if "Press" not in names:
                fail(f"card {tag} offers the actions {names}, no Press")
            act()
            actions.doAction(names.index("Press"))
            # Its picture's name replaces "face down" once it has turned.
            wait_until(f"card {tag} turned", lambda: showing(tag) != "face down")
            expect(tag, "turned")
            return showing(tag)

        def settle():
            act()
            session.click(*board.gap(), button=3)

        # Turn cards two at a time until both a miss and a pair were heard.
        seen, found = {}, set()  # a picture and the face-down card known to show it; found cards

        def unknown(*besides):
            return next(tag for tag in range(CARDS)
                        if tag not in found and tag not in seen.values() and tag not in besides)

        paired = missed = False
        while not (paired and missed):
            first = unknown()
            face = press(first)
            if face in seen:
                second = seen.pop(face)
                press(second)
            else:
                second = unknown(first)
                if press(second) != face:
                    seen[face], seen[showing(second)] = first, second
                    settle()
                    expect(first, "face down", "face down")
                    expect(second, "face down", "face down")
                    missed = True
                    continue
            settle()
            expect(first, "found", "found")
            expect(second, "found", "found")
            found |= {first, second}
            paired = True
        if process.poll() is not None:
            fail(f"the program ended with {process.returncode}")
        print(f"PASS: {CARDS} cards heard as {by_place[0].getRoleName()}s, named by place and "
              "picture, face down, turned and found as they turn")
    finally:
        session.close()


if __name__ == "__main__":
    main()
