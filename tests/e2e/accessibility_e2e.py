#!/usr/bin/python3
"""A whole game played as a player who uses a screen reader or switch access plays it, through
AT-SPI alone, with Orca listening: the real program in a private X session with a D-Bus session
bus, a sound server and a speech server of its own.

Each of the 40 cards is a button named by where it lies and what it shows, whose states follow
it (face down it can be pressed and is not checked, turned it is checked, found it is checked
and out of play), each change announced as the event that names it. The cards are turned with
their Press action and every attempt is settled with their Settle action, which is ignored with
one card turned as a right-button release is. Orca speaks every face turned, every pair, every
settled attempt and the counts that change; the result is saved through the result dialog's
field and its Save button, and the history viewer lists it. No action waits on the dialog it
opens: the menu commands that open dialogs and the press that completes the game answer at once.

Runs with Debian's Python, where python3-pyatspi installs.

    accessibility_e2e.py PROGRAM
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assistive import CARD_NAME, CARDS, Accessibility, ScreenReader, fail, place, tag_of  # noqa: E402
from xsession import XSession  # noqa: E402

PLAYER = "Ada Lovelace"
PAIRS = CARDS // 2
SETTLED = ("Found", "Face down again")
# The dialogs the menus open, each with the button that closes it.
MENU_DIALOGS = (("Select Song...", "Select Song", "Cancel"),
                ("View Game History...", "Game History", "Close"),
                ("How To Play...", "How To Play", "OK"),
                ("About Brivando...", "About Brivando", "OK"))


class Game:
    """The board through AT-SPI, with what Orca has said of it."""

    def __init__(self, access, app, reader):
        self.access, self.app, self.reader = access, app, reader
        self.pyatspi = access.pyatspi
        self.cards = access.cards(app)
        self.heard = 0  # how much of Orca's speech the game has accounted for
        self.events = []  # the cards' state changes, as (tag, event type, detail1)
        self.failed = 0
        self.pairs = 0
        self.pyatspi.Registry.registerEventListener(
            self._listen, "object:state-changed:checked", "object:state-changed:sensitive")

    def _listen(self, event):
        if event.source is not None and CARD_NAME.match(event.source.name or ""):
            self.events.append((tag_of(event.source.name), event.type, event.detail1))

    def showing(self, tag):
        return CARD_NAME.match(self.cards[tag].name).group(3)

    def state(self, tag):
        """The card's state as a screen reader words it."""
        states = self.cards[tag].getState()
        checked = states.contains(self.pyatspi.STATE_CHECKED)
        if not states.contains(self.pyatspi.STATE_SENSITIVE):
            return "found" if checked else "unavailable"
        return "turned" if checked else "face down"

    def expect(self, tag, state, since):
        """The card is heard in state, showing its face or what state names, and announced it."""
        def arrived():
            showing = self.showing(tag)
            named = {"turned": showing != "face down" and not showing.endswith(", found"),
                     "found": showing.endswith(", found"),
                     "face down": showing == "face down"}[state]
            return self.state(tag) == state and named
        self.access.wait_until(f"card {tag} was heard as {state} (it is {self.state(tag)}, showing"
                               f" {self.showing(tag)})", arrived)
        # Turning (and turning back) is announced as checked; being found as no longer sensitive.
        change = ("object:state-changed:checked", int(state != "face down")) \
            if state != "found" else ("object:state-changed:sensitive", 0)
        self.access.wait_until(f"card {tag} announced itself {state}",
                               lambda: (tag, *change) in self.events[since:])

    def hear(self, words):
        self.heard = self.reader.wait_to_hear(words, self.heard)

    def press(self, tag, first_face=None):
        """Turns a face-down card; returns its face once Orca has said it, with the pair and the
        pair count when it shows first_face, the face of the attempt's first card."""
        since = len(self.events)
        self.access.act(self.cards[tag], "Press")
        self.access.wait_until(f"card {tag} turned", lambda: self.showing(tag) != "face down")
        face = self.showing(tag).removesuffix(", found")
        words = f"{place(tag)}, {face}"
        if face == first_face:
            self.pairs += 1
            words += f": a pair. Occurrences found: {self.pairs}/{PAIRS}"
        # The last pair ends the game, and every card is found.
        self.expect(tag, "found" if self.pairs == PAIRS else "turned", since)
        self.hear(words)
        return face

    def settle(self, through, turned, pair):
        """Settles the attempt of the two turned cards with the Settle action of card through."""
        since = len(self.events)
        first, second = turned
        faces = [self.showing(tag) for tag in turned]
        self.access.act(self.cards[through], "Settle")
        for tag in turned:
            self.expect(tag, "found" if pair else "face down", since)
        if pair:
            self.hear(f"Found: {faces[0]} at {place(first)} and {place(second)}")
        else:
            self.failed += 1
            self.hear(f"Face down again: {place(first)}, {faces[0]}; {place(second)}, {faces[1]}."
                      f" Failed attempts: {self.failed}")

    def check_settle_ignored_with_one_card(self, turned, then_turn):
        """With one card turned, Settle does nothing, as a right-button release does nothing:
        the next card turned is the next thing heard, and the first card is still turned."""
        heard = self.heard
        self.access.act(self.cards[turned], "Settle")
        face = self.press(then_turn, self.showing(turned))
        settled = [words for words in self.reader.spoken()[heard:] if words.startswith(SETTLED)]
        if settled or self.state(turned) != "turned":
            fail(f"Settle with one card turned settled: Orca said {settled}, the card is"
                 f" {self.state(turned)}")
        return face

    def check_ignored_under_a_dialog(self, turned, face_down):
        """While How To Play is open it keeps the board from the player: Settle and Press do
        nothing, as a release and a click would not reach the board. Its OK, pressed after
        them, is answered after them."""
        heard = self.heard
        self.access.act(self.access.menu_item(self.app, "How To Play..."), "Press")
        box = self.access.wait_for(self.app, self.pyatspi.ROLE_ALERT, "How To Play")
        self.access.act(self.cards[turned[0]], "Settle")
        self.access.act(self.cards[face_down], "Press")
        self.access.press(box, self.pyatspi.ROLE_PUSH_BUTTON, "OK")
        self.access.gone(self.app, self.pyatspi.ROLE_ALERT, "How To Play")
        acted = [words for words in self.reader.spoken()[heard:]
                 if words.startswith(SETTLED) or CARD_NAME.match(words)]
        states = [self.state(tag) for tag in (*turned, face_down)]
        if acted or states != ["turned", "turned", "face down"]:
            fail(f"with How To Play open, Settle and Press acted: Orca said {acted}, the cards are"
                 f" {states}")

    def play(self):
        """Every pair, learning the faces two cards at a time. Settles through the first card,
        the second, or another card of the board, as a release over any card settles."""
        for tag, card in self.cards.items():
            if card.getRole() not in (self.pyatspi.ROLE_PUSH_BUTTON, self.pyatspi.ROLE_TOGGLE_BUTTON):
                fail(f"card {tag} has the role '{card.getRoleName()}', not a button")
            if self.state(tag) != "face down" or self.showing(tag) != "face down":
                fail(f"card {tag} starts as {self.state(tag)}, showing {self.showing(tag)}")
        known, found = {}, set()  # a face and the face-down cards known to show it; found cards

        def unknown(*besides):
            return next(tag for tag in range(CARDS) if tag not in found and tag not in besides
                        and all(tag not in tags for tags in known.values()))

        attempts = 0
        while True:
            pair = next((tags for tags in known.values() if len(tags) == 2), None)
            first = pair[0] if pair else unknown()
            face = self.press(first)
            if pair:
                second = pair[1]
            else:
                second = known[face][0] if face in known else unknown(first)
            if attempts == 0:
                second_face = self.check_settle_ignored_with_one_card(first, second)
                self.check_ignored_under_a_dialog((first, second), unknown(first, second))
            else:
                second_face = self.press(second, face)
            paired = second_face == face
            if paired:
                known.pop(face, None)
                found |= {first, second}
                if len(found) == CARDS:
                    return
            else:
                known.setdefault(face, []).append(first)
                known.setdefault(second_face, []).append(second)
            elsewhere = next(tag for tag in range(CARDS) if tag not in (first, second))
            self.settle((first, second, elsewhere)[attempts % 3], (first, second), paired)
            attempts += 1


def save_result(access, app, reader, game, history):
    """The result dialog, heard and filled in through AT-SPI: the name typed into its field and
    Save pressed; the viewer then lists the result."""
    pyatspi = access.pyatspi
    dialog = access.dialog(app, "Game Completed")
    game.hear("Game Completed")
    field = access.wait_for(dialog, pyatspi.ROLE_TEXT, "Enter your name:")
    field.queryEditableText().setTextContents(PLAYER)
    access.wait_until("the name reached the field",
                      lambda: field.queryText().getText(0, -1) == PLAYER)
    access.press(dialog, pyatspi.ROLE_PUSH_BUTTON, "Save")
    viewer = access.dialog(app, "Game History")
    access.wait_until(f"the history viewer listed {PLAYER}", lambda: pyatspi.findDescendant(
        viewer, lambda node: node is not None and node.name == PLAYER))
    with open(history, "rb") as file:
        data = file.read()
    expected = re.compile(rb"\xef\xbb\xbf\[" + PLAYER.encode() + rb"\]\r\nTiempo=\d\d:\d\d\r\n"
                          rb"Intentos=" + str(game.failed).encode() + rb"\r\n\r\n")
    if not expected.fullmatch(data):
        fail(f"the history file holds {data!r}")
    access.press(viewer, pyatspi.ROLE_PUSH_BUTTON, "Close")
    access.gone(app, pyatspi.ROLE_DIALOG, "Game History")


def open_menu_dialogs(access, app):
    """Each menu command that opens a dialog answers before the dialog runs: the call returns
    while the dialog is open, and the dialog is then closed with its button."""
    pyatspi = access.pyatspi
    for item, title, button in MENU_DIALOGS:
        access.act(access.menu_item(app, item), "Press")
        role = pyatspi.ROLE_ALERT if title == "How To Play" else pyatspi.ROLE_DIALOG
        dialog = access.wait_for(app, role, title)
        access.press(dialog, pyatspi.ROLE_PUSH_BUTTON, button)
        access.gone(app, role, title)


def main():
    program = sys.argv[1]
    session = XSession(session_bus=True, speech=True)
    reader = None
    try:
        access = Accessibility(session)
        reader = ScreenReader(session)
        history = os.path.join(session.env["XDG_DATA_HOME"], "Brivando", "Historial.dat")
        process = session.start([program], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        session.wait_for_window("Brivando")
        app = access.application(process)
        open_menu_dialogs(access, app)
        game = Game(access, app, reader)
        game.play()
        save_result(access, app, reader, game, history)
        access.act(access.menu_item(app, "Exit"), "Press")
        problem = session.exit_problem()
        if problem:
            fail(f"after File > Exit, the program {problem}")
        print(f"PASS: a whole game through AT-SPI with {game.failed} failed attempts, every face"
              " and every settled attempt spoken by Orca, saved through the result dialog")
    finally:
        if reader:
            reader.close()
        session.close()


if __name__ == "__main__":
    main()
