"""Where the main window puts its board, cards and bars on the screen, for the end-to-end tests
that click them and read their pictures."""

GREEN = (0, 128, 0)  # the board's colour
CARD = 79  # a card's width and height
FIRST = 17  # from the board's corner to the first card's
PITCH = 89  # from one card's corner to the next one's, across and down
COLUMNS, CARDS = 8, 40
CLIENT_WIDTH, CLIENT_HEIGHT = 736, 488  # the board with the status bar below it
STATUS_BAR_HEIGHT = 19
GAP = 5  # into the gap to the right of a card
STATUS_TEXT = 100  # into the status bar's first panel
MENUS_END = 60  # the menu bar is empty this far left of its right end
OUTSIDE_LEFT, OUTSIDE_DOWN = 40, 100  # left of the window, beside the board
EDGE = 3  # a column inside the board's left edge


class BoardGeometry:
    """The board of one main window, at (left, top) on the screen, below a menu bar that starts
    at menu_top."""

    def __init__(self, left, top, width, menu_top):
        self.left, self.top, self.width, self.menu_top = left, top, width, menu_top

    def origin(self, tag):
        """The top left corner of a card."""
        return self.left + FIRST + PITCH * (tag % COLUMNS), self.top + FIRST + PITCH * (tag // COLUMNS)

    def card(self, tag):
        """The middle of a card."""
        x, y = self.origin(tag)
        return x + CARD // 2, y + CARD // 2

    def picture(self, screen, tag):
        x, y = self.origin(tag)
        return screen.region(x, y, CARD, CARD)

    def gap(self):
        """Between the first two cards."""
        x, y = self.origin(0)
        return x + CARD + GAP, y + CARD // 2

    def status_bar(self):
        return self.left + STATUS_TEXT, self.top + CLIENT_HEIGHT - STATUS_BAR_HEIGHT // 2

    def menu_bar(self):
        """An empty stretch of the menu bar, right of the menus."""
        return self.left + self.width - MENUS_END, (self.menu_top + self.top) // 2

    def file_menu(self):
        """The first menu's caption."""
        return self.left + 12, (self.menu_top + self.top) // 2

    def outside(self):
        return self.left - OUTSIDE_LEFT, self.top + OUTSIDE_DOWN


def find_board(session, window):
    """The board of a main window on a session's screen, found by its first green row below the
    menu bar; None when the window shows no green board."""
    x, y, width, height = session.geometry(window)
    screen = session.screenshot()
    top = next((row for row in range(y, y + height) if screen.pixel(x + EDGE, row) == GREEN), None)
    return None if top is None else BoardGeometry(x, top, width, y)
