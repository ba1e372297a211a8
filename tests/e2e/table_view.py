# SPDX-License-Identifier: MIT
"""What the end-to-end scripts know of the game's screen: its colours, where
its controls lie (twips of the table, 15 to a pixel), how a dealt card and a
blank box look, a message box's button, and the menu bar, found on a
screenshot by its titles' text and worked with real clicks."""

import re

from xdrive import Failure, poll

TABLE = (0, 64, 0)
BLANK = (0, 191, 0)
WHITE = (255, 255, 255)
GREY = (192, 192, 192)

ALERT = "Moron ALERT Box"


def px(twips):
    return twips // 15


def box_rect(box, table_top):
    """Client-area rectangle of board box 0..15, in screen pixels."""
    col, row = box % 4, box // 4
    return (px(2580 + 1320 * col), table_top + px(120 + 1680 * row), px(1095), px(1575))


def deck_rect(table_top):
    return (px(1020), table_top + px(2820), px(1095), px(1575))


def discard_rect(table_top):
    return (px(7980), table_top + px(2580), px(1095), px(1575))


def centre(rect):
    x, y, w, h = rect
    return (x + w // 2, y + h // 2)


def inner(rect, margin=6):
    """The rectangle without its frame, so the check sees only the picture."""
    x, y, w, h = rect
    return (x + margin, y + margin, w - 2 * margin, h - 2 * margin)


def button_centre(geometry, twips):
    """Centre on screen of a button placed at `twips` in a window's client area."""
    left, top, width, height = twips
    return (geometry[0] + px(left) + px(width) // 2, geometry[1] + px(top) + px(height) // 2)


def shows_card(shot, rect):
    # Every face, court cards included, is at least a fifth white paper; a
    # blank box is all box green and the empty place all table.
    return shot.fraction(inner(rect), WHITE, 12) > 0.2 and \
        shot.fraction(inner(rect), BLANK, 6) < 0.05


def is_blank(shot, rect):
    return shot.fraction(inner(rect), BLANK, 6) > 0.95


def find_button(shot, g):
    """The only push button of a message box lies alone in its lower part,
    right of the icon: the bounding box of everything there that is not the
    box's background."""
    x0, y0, w, h = g[:4]
    bg = shot.pixel(x0 + 2, y0 + h - 2)
    xs, ys = [], []
    for y in range(y0 + h // 2, y0 + h - 1):
        for x in range(x0 + 60, x0 + w - 1):
            if sum(abs(a - b) for a, b in zip(shot.pixel(x, y), bg)) > 60:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise Failure("no button in the message box")
    return ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)


def find_buttons(shot, g):
    """The push buttons of a message box, left to right: the runs of columns
    in its lower part that are not all background, each with its label read
    by OCR. [(label, centre, rect)]"""
    x0, y0, w, h = g[:4]
    bg = shot.pixel(x0 + 2, y0 + h - 2)
    rows = range(y0 + h // 2, y0 + h - 1)

    def marked(x):
        return any(sum(abs(a - b) for a, b in zip(shot.pixel(x, y), bg)) > 60 for y in rows)
    runs = []
    for x in range(x0 + 1, x0 + w - 1):
        if marked(x):
            if runs and x - runs[-1][1] <= 3:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    buttons = []
    for a, b in runs:
        if b - a < 30:
            continue
        ys = [y for y in rows if any(sum(abs(p - q) for p, q in zip(shot.pixel(x, y), bg)) > 60
                                     for x in range(a, b + 1))]
        rect = (a, min(ys), b - a + 1, max(ys) - min(ys) + 1)
        # The last word: a style may draw an icon before the label, which OCR
        # reads as a stray letter or sign.
        words = re.findall(r"[A-Za-z]+", " ".join(shot.read_text(inner(rect, 2))))
        buttons.append((words[-1] if words else "", centre(rect), rect))
    return buttons


class MenuBar:
    """The table's menu bar, measured on a screenshot of the table: the
    table's top edge, and the four titles found by their text (the font
    decides where they fall)."""

    NAMES = ["Game", "About", "Help", "Sound"]

    def __init__(self, screen, shot, bar_top=0):
        """bar_top: where the table's window begins on screen (below a title
        bar that a compositor draws)."""
        self.screen = screen
        self.bar_top = bar_top
        x = shot.width - 20
        top = next(y for y in range(bar_top, shot.height) if shot.pixel(x, y) == TABLE)
        if not 10 <= top - bar_top <= 60:
            raise Failure(f"menu bar height {top - bar_top} px")
        bg = shot.pixel(x, (bar_top + top) // 2)
        groups = []
        for cx in range(shot.width):
            if not any(sum(abs(a - b) for a, b in zip(shot.pixel(cx, y), bg)) > 60
                       for y in range(bar_top + 2, top - 2)):
                continue
            if groups and cx - groups[-1][1] <= 8:
                groups[-1][1] = cx
            else:
                groups.append([cx, cx])
        # A compositor's border at the window's sides is a thin line, no title.
        groups = [g for g in groups if g[1] - g[0] >= 4]
        if len(groups) != len(self.NAMES):
            raise Failure(f"expected the menu titles {self.NAMES}, found text at {groups}")
        self.top = top
        self.spans = dict(zip(self.NAMES, groups))
        self.titles = {n: ((a + b) // 2, (bar_top + top) // 2)
                       for n, (a, b) in self.spans.items()}
        self.items = []

    def enabled(self, shot):
        """True when every title is drawn in black, False when all are greyed,
        None for anything between."""
        dark = [shot.darkest((a, self.bar_top + 2, b - a + 1, self.top - self.bar_top - 4)) < 100
                for a, b in self.spans.values()]
        if all(dark):
            return True
        if not any(dark):
            return False
        return None

    def wait(self, name, enabled, what, timeout=30):
        """Waits for the titles to be all enabled or all greyed, with the
        pointer out of the way."""
        self.screen.move(self.screen.width - 5, self.screen.height - 5)
        return self.screen.wait_shot(name, what, lambda s: self.enabled(s) is enabled, timeout)

    def _popup(self, before=()):
        for wid, g in self.screen.mapped_children():
            if wid not in before and abs(g[1] - self.top) <= 4 and g[3] < 200:
                return g
        return None

    def open(self, title, items):
        """Clicks a title and waits for its drop-down of `items` entries."""
        before = {wid for wid, _ in self.screen.mapped_children()}
        self.screen.click(*self.titles[title])
        g = poll(f"the {title} menu to drop down", lambda: self._popup(before), 10)
        step = g[3] / items
        self.items = [(g[0] + g[2] // 2, int(g[1] + step * (i + 0.5))) for i in range(items)]

    def choose_open(self, title, index):
        """Item `index` (from 0) of the drop-down that is open."""
        self.screen.click(*self.items[index])
        poll(f"the {title} menu to close", lambda: not self._popup(), 10)

    def choose(self, title, index, items):
        """Title, then item `index` (from 0) of its drop-down."""
        self.open(title, items)
        self.choose_open(title, index)
