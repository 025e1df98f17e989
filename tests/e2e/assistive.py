"""The program as assistive technology reaches it on a session's D-Bus bus: through AT-SPI, as
screen readers and switch access do (pyatspi, which installs into Debian's own Python), and
through Orca, the screen reader, whose speech is read from its debug log."""

import os
import pty
import re
import subprocess
import threading
import time

CARDS, COLUMNS = 40, 8
CARD_NAME = re.compile(r"row (\d), column (\d), (.+)$")
# Seconds for anything to reach the accessibility bus or the screen reader: far more than a
# busy machine needs.
LIMIT = 60
# How long a call on the bus may wait for its answer, in milliseconds. An action that waited on
# a dialog would wait until the test closes it, which it does only once the call has returned.
CALL_LIMIT_MS = LIMIT * 1000
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?:\{.*\})?\s*$")


def fail(message):
    print("FAIL:", message)
    raise SystemExit(1)


def place(tag):
    return f"row {tag // COLUMNS + 1}, column {tag % COLUMNS + 1}"


def tag_of(name):
    """The tag of the card a name speaks of."""
    row, column, _ = CARD_NAME.match(name).groups()
    return (int(row) - 1) * COLUMNS + int(column) - 1


class Accessibility:
    """The session's accessibility bus, as a screen reader sees it."""

    def __init__(self, session):
        # pyatspi reaches the bus of the environment it is imported in.
        os.environ.update(session.env)
        import pyatspi
        from gi.repository import Atspi, GLib
        self.pyatspi, self.glib = pyatspi, GLib
        Atspi.set_timeout(CALL_LIMIT_MS, CALL_LIMIT_MS)

    def wait_until(self, what, condition, limit=LIMIT):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            # Events reach their listeners through the main loop.
            while self.glib.MainContext.default().iteration(False):
                pass
            value = condition()
            if value:
                return value
            time.sleep(0.05)
        fail(f"{what} within {limit} s")

    def application(self, process):
        def found():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == process.pid:
                    return app
            return None
        return self.wait_until("the program showed on the accessibility bus", found)

    def find(self, root, role, name=None):
        """The first showing descendant of root with the role (and the name), or None."""
        return self.pyatspi.findDescendant(
            root, lambda node: node is not None and node.getRole() == role
            and (name is None or node.name == name)
            and node.getState().contains(self.pyatspi.STATE_SHOWING))

    def wait_for(self, root, role, name):
        return self.wait_until(f"a {role} named '{name}' showed",
                               lambda: self.find(root, role, name))

    def dialog(self, app, title):
        return self.wait_for(app, self.pyatspi.ROLE_DIALOG, title)

    def gone(self, app, role, name):
        self.wait_until(f"the {role} '{name}' went", lambda: self.find(app, role, name) is None)

    def act(self, node, action):
        """Does a named action of node; returns once the program has answered the call."""
        actions = node.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        if action not in names:
            fail(f"'{node.name}' offers the actions {names}, no {action}")
        try:
            actions.doAction(names.index(action))
        except self.glib.Error as error:
            fail(f"{action} of '{node.name}' got no answer within {LIMIT} s: {error.message}")

    def press(self, app, role, name):
        self.act(self.wait_for(app, role, name), "Press")

    def menu_item(self, app, name):
        # Menu items are on the bus whether or not their menu is open.
        item = self.pyatspi.findDescendant(
            app, lambda node: node is not None and node.getRole() == self.pyatspi.ROLE_MENU_ITEM
            and node.name == name)
        if item is None:
            fail(f"no menu item '{name}' on the accessibility bus")
        return item

    def cards(self, app):
        """The 40 cards by tag."""
        def all_there():
            found = self.pyatspi.findAllDescendants(
                app, lambda node: node is not None and CARD_NAME.match(node.name or ""))
            return found if len(found) == CARDS else None
        by_tag = {tag_of(card.name): card for card in self.wait_until(
            f"{CARDS} cards showed on the accessibility bus", all_there)}
        if sorted(by_tag) != list(range(CARDS)):
            fail(f"the cards name the places {sorted(by_tag)}")
        return by_tag


class ScreenReader:
    """Orca on the session, speaking through its speech server. Orca writes its debug log line
    by line to a terminal (to a file it would write in blocks), so what it speaks is read from a
    terminal of the test's own as soon as it is said."""

    def __init__(self, session):
        self._lines, self._lock = [], threading.Lock()
        self._terminal, terminal = pty.openpty()
        prefs = os.path.join(session.home, "orca")
        os.makedirs(prefs, exist_ok=True)
        # Settings Orca writes stay in memory.
        env = dict(session.env, GSETTINGS_BACKEND="memory")
        self.process = subprocess.Popen(
            ["orca", "--debug-file", os.ttyname(terminal), "--user-prefs", prefs], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Held open by the test too, so the log reads to its end whenever Orca lets go of it.
        self._terminal_end = terminal
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.wait_to_hear("Screen reader on", 0)

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._terminal, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            *lines, pending = pending.split(b"\n")
            with self._lock:
                self._lines.extend(line.rstrip(b"\r").decode(errors="replace") for line in lines)

    def spoken(self):
        """Everything Orca has said so far, in order."""
        with self._lock:
            lines = list(self._lines)
        return [match.group(1) for match in map(SPOKEN.search, lines) if match]

    def wait_to_hear(self, words, since, limit=LIMIT):
        """Waits until Orca has said something that begins with words, after the first since of
        its utterances; returns how many it had said by then."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            spoken = self.spoken()
            for index in range(since, len(spoken)):
                if spoken[index].startswith(words):
                    return index + 1
            if self.process.poll() is not None:
                fail(f"Orca ended with {self.process.returncode} before it said '{words}'")
            time.sleep(0.05)
        fail(f"Orca did not say '{words}' within {limit} s; it said {self.spoken()[since:]}")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        os.close(self._terminal_end)
        self._reader.join(timeout=LIMIT)
        os.close(self._terminal)


def finish_game(access, app):
    """Plays a whole game through the cards' actions as quickly as the program answers them:
    learns the faces two cards at a time and turns every pair; returns once the last card is
    turned (the result dialog then opens)."""
    cards = access.cards(app)

    def showing(tag):
        return CARD_NAME.match(cards[tag].name).group(3)

    def turn(tag):
        access.act(cards[tag], "Press")
        return access.wait_until(f"card {tag} turned", lambda: (
            showing(tag) != "face down" and showing(tag).removesuffix(", found")))

    def settle(turned, after):
        access.act(cards[turned[0]], "Settle")
        access.wait_until(f"cards {turned} settled", lambda: all(map(after, turned)))

    known, found = {}, set()  # a face and the face-down cards known to show it; found cards
    while True:
        pair = next((tags for tags in known.values() if len(tags) == 2), None)
        face_down = [tag for tag in range(CARDS) if tag not in found
                     and all(tag not in tags for tags in known.values())]
        first = pair[0] if pair else face_down[0]
        face = turn(first)
        second = pair[1] if pair else known[face][0] if face in known else face_down[1]
        second_face = turn(second)
        if second_face == face:
            known.pop(face, None)
            found |= {first, second}
            if len(found) == CARDS:
                return
            settle((first, second), lambda tag: showing(tag).endswith(", found"))
        else:
            known.setdefault(face, []).append(first)
            known.setdefault(second_face, []).append(second)
            settle((first, second), lambda tag: showing(tag) == "face down")
