# SPDX-License-Identifier: MIT
"""Lines of play for whole games on the real program, found with shucks-lab.

The deal of a seed comes from `shucks-lab deal`. A small player here chooses
the moves for the ending a test wants; every line it proposes is then played
through `shucks-lab replay`, the game's own rules, and only a line whose replay
ends the way the test wants is used. The winning line comes from
`shucks-lab solve --moves`."""

import glob
import os
import subprocess

CORNERS = (0, 3, 12, 15)
ROLES = {13: (0, 3, 12, 15), 12: (1, 2, 13, 14), 11: (4, 7, 8, 11)}
CENTRE = (5, 6, 9, 10)

# The lost-game texts and cues the replay reports, by reason.
LOSSES = {
    1: ("No Cards can be removed!", "ahoo.wav"),
    2: ("That King has no where to go!", "laugh1.wav"),
    3: ("That Queen has no where to go!", "waah.wav"),
    4: ("That Jack has no where to go!", "bonewah.wav"),
}
AGAIN = "Can you stand another thrashing"


class PlanError(Exception):
    pass


def pinned_clock_env(seed):
    """What the program's environment needs for every new game to deal
    `seed`: libfaketime, preloaded, stops the time of day at 10:00:00 and the
    seed's fraction of a second (the half step keeps it clear of rounding)."""
    libs = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    if not libs:
        raise PlanError("libfaketime.so.1 not found (Debian package libfaketime)")
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {
        "LD_PRELOAD": libs[0],
        "FAKETIME": "2026-12-23 10:00:00.%05d" % (seed * 10 + 5),
        # Only the time of day: timers, the cue player and the victory
        # window's waits run on the monotonic clock.
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        # A sanitized build wants its runtime first; the clock library
        # before it does no harm.
        "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0",
    }


def rank(card):
    return card % 13 or 13


class Lab:
    def __init__(self, path):
        self.path = path

    def run(self, *args, text_in=""):
        result = subprocess.run([self.path, *args], input=text_in, capture_output=True,
                                text=True, timeout=120)
        if result.returncode != 0:
            raise PlanError(f"shucks-lab {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def deal(self, seed):
        return [int(c) for c in self.run("deal", str(seed)).split()]

    def winning_line(self, seed):
        out = self.run("solve", "--moves", text_in=" ".join(map(str, self.deal(seed))) + "\n")
        lines = out.splitlines()
        if not lines or not lines[0].startswith("win"):
            raise PlanError(f"seed {seed} cannot be won: {lines[:1]}")
        return [parse_move(line) for line in lines[1:] if line.strip()]

    def replay(self, seed, moves, answers=()):
        """The replay's report of the line: [(kind, rest of line)]."""
        text = " ".join(map(str, self.deal(seed))) + "\n"
        text += "".join(format_move(m) + "\n" for m in moves)
        text += "".join(a + "\n" for a in answers)
        return [tuple(line.split(" ", 1)) if " " in line else (line, "")
                for line in self.run("replay", text_in=text).splitlines()]


def parse_move(line):
    words = line.split()
    if words[0] == "box":
        return ("box", int(words[1]))
    if words[0] == "discard" and words[1] != "deck":
        return ("discard", int(words[1]))
    if words[0] == "click":
        return ("click", int(words[1]))
    raise PlanError(f"unexpected move {line!r}")


def format_move(move):
    return f"{move[0]} {move[1]}"


class Board:
    """Just enough of the rules to propose moves; the replay judges them."""

    def __init__(self, deal):
        self.deal = deal
        self.next = 0  # index in the deal of the card in hand
        self.ranks = [0] * 16
        self.cards = [0] * 16

    def free(self, boxes=range(16)):
        return [b for b in boxes if self.ranks[b] == 0]

    def removals(self):
        """Every removal possible now: ("ten", b) or ("pair", b1, b2)."""
        found = []
        for b in range(16):
            if self.ranks[b] == 10:
                found.append(("ten", b))
        for b1 in range(16):
            for b2 in range(16):
                r1, r2 = self.ranks[b1], self.ranks[b2]
                if b1 != b2 and 1 <= r1 <= 9 and r1 + r2 == 10 and \
                        (r1 < r2 or (r1 == 5 and b1 < b2)):
                    found.append(("pair", b1, b2))
        return found

    def remove(self, removal):
        moves = [("discard", b) for b in removal[1:]]
        for b in removal[1:]:
            self.ranks[b] = self.cards[b] = 0
        return moves


def play_out(deal, choose_box, choose_removal, limit=200, board=None):
    """Plays a deal with the given choices until it ends, from its start or
    from `board` part way through it; returns (moves, ending) with ending
    "win", ("loss", reason) or "stuck"."""
    board = board if board is not None else Board(deal)
    moves = []
    while len(moves) < limit:
        if board.next == 52:
            return moves, "win"
        card = deal[board.next]
        r = rank(card)
        if r in ROLES and not board.free(ROLES[r]):
            return moves, ("loss", {13: 2, 12: 3, 11: 4}[r])
        box = choose_box(board, r)
        if box is None or board.ranks[box] != 0 or (r in ROLES and box not in ROLES[r]):
            return moves, "stuck"
        board.ranks[box], board.cards[box] = r, card
        board.next += 1
        moves.append(("box", box))
        if board.free():
            continue
        if not board.removals():
            return moves, ("loss", 1)
        while board.removals():
            moves += board.remove(choose_removal(board))
    return moves, "stuck"


def first_removal(board):
    return board.removals()[0]


def filler(order):
    """Places number cards in `order` of boxes, face cards in the first free
    box of their kind."""
    def choose(board, r):
        boxes = ROLES[r] if r in ROLES else order
        free = board.free(boxes)
        return free[0] if free else None
    return choose


def face_loss_filler(reason):
    """Fills the boxes of one kind of face card with number cards first."""
    target = ROLES[{2: 13, 3: 12, 4: 11}[reason]]
    others = [b for b in CENTRE] + [b for b in range(16) if b not in target and b not in CENTRE]
    return filler(list(target) + others)


def ending_of(report):
    """("win" | ("loss", reason) | None) from a replay's report."""
    for kind, rest in report:
        if kind == "window" and rest == "victory":
            return "win"
        if kind == "message" and '"Wimp Meter"' in rest:
            for reason, (text, _) in LOSSES.items():
                if text in rest:
                    return ("loss", reason)
    return None


def check(lab, seed, moves, want):
    """Raises unless the replay of the line ends in `want` right after its
    last move."""
    report = lab.replay(seed, moves)
    if ending_of(report) != want:
        raise PlanError(f"seed {seed}: the replay of the planned line ends in "
                        f"{ending_of(report)}, not {want}")
    refused = [rest for kind, rest in report if kind == "message" and "Moron ALERT" in rest]
    if refused:
        raise PlanError(f"seed {seed}: the planned line meets refusals {refused}")
    return report
