// SPDX-License-Identifier: MIT
#include "invariants.h"

#include <array>
#include <sstream>
#include <utility>

namespace shucks::test {

namespace {

// Compares a game's state with its window controls and lists each disagreement as one line of
// text. CheckInvariants passes one Report through the checks: the deck comes first, then either a
// short path for a window that has no pictures yet, or the boxes, current card, phase, pile, flags
// and menus in turn. A check goes on after most failures, so one broken step can give several
// lines. The second half copies a game into a snapshot and lists the fields in which two snapshots
// differ.
class Report {
  public:
    // Streams the parts one after another into a single line: Fail("box ", 3, " has rank ", 14)
    // stores "box 3 has rank 14". Flags of type bool come out as 0 or 1.
    template <typename... Parts>
    void Fail(const Parts&... parts) {
        std::ostringstream line;
        (line << ... << parts);
        lines_.push_back(line.str());
    }
    // For facts whose text needs no values; use Fail when the line should show what was found.
    void Expect(bool ok, const char* what) {
        if (!ok) {
            lines_.push_back(what);
        }
    }
    // Moves the lines out of the report, so it belongs at the very end of a check run.
    std::vector<std::string> Take() { return std::move(lines_); }

  private:
    std::vector<std::string> lines_;
};

// The flags are 16-bit integers, so values such as -1 or 2 can occur and count as broken.
bool IsFlag(std::int16_t v) {
    return v == 0 || v == 1;
}

// Once this holds, the index can serve as a card id: CheckBoxes relies on it before using the
// index as a subscript into onBoard.
bool IsCardPicture(const Picture& p) {
    return p.kind == Picture::Kind::Card && p.index >= 1 && p.index <= kDeckSize;
}

// Accepts two kinds of deck: one that is zero throughout, as long as no game is in progress, or a
// full one in which each card id occurs once and each rank matches its card. A partly filled deck
// fails the second test.
void CheckDeck(const GameState& s, Report& r) {
    // Cards live at positions 1 to kDeckSize; position 0 is unused and must stay zero.
    if (s.DeckCard[0] != 0 || s.DeckRank[0] != 0) {
        r.Fail("deck position 0 holds card ", s.DeckCard[0], " rank ", s.DeckRank[0]);
    }
    bool anyCard = false;
    for (int p = 1; p <= kDeckSize; ++p) {
        anyCard = anyCard || s.DeckCard[p] != 0 || s.DeckRank[p] != 0;
    }
    if (!anyCard) {
        if (s.GameInProgress != 0) {
            r.Fail("a game is in progress on a deck that was never shuffled");
        }
        // An empty deck has no ranks or order to compare, so the tests below would only add noise.
        return;
    }
    std::array<std::int16_t, kDeckSize> deal{};
    for (int p = 1; p <= kDeckSize; ++p) {
        // Shifts down by one, so position 1 lands in element 0 and the unused position 0 stays out
        // of the permutation test.
        deal[p - 1] = s.DeckCard[p];
        if (s.DeckRank[p] != RankOf(s.DeckCard[p])) {
            r.Fail("deck position ", p, " holds card ", s.DeckCard[p], " with rank ",
                   s.DeckRank[p]);
        }
    }
    if (!IsPermutation(deal)) {
        r.Fail("deck positions 1..52 are not a permutation of the cards 1..52");
    }
}

// The deck position of card id `id`, 0 when it is not in the deck.
int PositionOf(const GameState& s, int id) {
    for (int p = 1; p <= kDeckSize; ++p) {
        if (s.DeckCard[p] == id) {
            return p;
        }
    }
    return 0;
}

void CheckBoxes(const Game& game, Report& r) {
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    // One element more than the deck has cards, so that card ids from 1 to kDeckSize can be used
    // as subscripts directly.
    std::array<bool, kDeckSize + 1> onBoard{};
    for (int b = 0; b < kBoxCount; ++b) {
        const std::int16_t rank = s.BoxRank[b];
        const Image& box = c.BoardLoc[b];
        if (rank < 0 || rank > kKing) {
            r.Fail("box ", b, " has rank ", rank);
            // The tests below depend on a valid rank, so this box is skipped and the next one is
            // still checked.
            continue;
        }
        // Rank 0 stands for an empty box.
        if (rank == 0) {
            if (box.picture != c.blankcard.picture) {
                r.Fail("empty box ", b, " does not show the blank-box picture");
            }
        } else if (!IsCardPicture(box.picture)) {
            r.Fail("box ", b, " of rank ", rank, " shows no card picture");
        } else {
            const int id = box.picture.index;
            if (RankOf(id) != rank) {
                r.Fail("box ", b, " of rank ", rank, " shows card ", id);
            }
            // Two boxes can rightly show the same rank but never the same card, so duplicates are
            // tracked by id.
            if (onBoard[id]) {
                r.Fail("card ", id, " is shown in two boxes");
            }
            onBoard[id] = true;
            const int p = PositionOf(s, id);
            // Cards are dealt from position 1 upwards. At deal count 5 a box may show the card
            // from position 5, but not the one from position 6; position 0 means the card is not
            // in the deck at all.
            if (p == 0 || p > s.DealCount) {
                r.Fail("box ", b, " shows card ", id, " that has not been dealt");
            }
        }
        // Ranks above ten are the face cards: BoxTakes decides which boxes may hold them, and they
        // may not be dragged in any phase.
        if (rank > 10) {
            if (!BoxTakes(b, rank)) {
                r.Fail("face card of rank ", rank, " lies in box ", b);
            }
            if (box.draggable) {
                r.Fail("face card in box ", b, " is draggable");
            }
        }
    }
}

void CheckDeckImage(const Game& game, Report& r) {
    const GameState& s = game.State();
    const Image& deck = game.Controls().Deck;
    if (s.GameInProgress == 0) {
        // The frame itself must be visible here, though it has no picture in it.
        if (!deck.shown || deck.picture != Picture::none()) {
            r.Fail("before the first game the current card must be an empty frame");
        }
        return;
    }
    // Checked in both directions: a card in hand must be shown, and a shown card must be in hand.
    if (deck.shown != (s.CardInHand == 1)) {
        r.Fail("current card shown = ", deck.shown, " while CardInHand = ", s.CardInHand);
    }
    if (deck.shown) {
        // This range test also guards the subscript below: the deal count may legally be 0 or
        // kDeckSize + 1, and neither is the position of a card.
        if (s.DealCount < 1 || s.DealCount > kDeckSize) {
            r.Fail("current card shown at deal count ", s.DealCount);
        } else if (deck.picture != Picture::card(s.DeckCard[s.DealCount])) {
            r.Fail("current card does not show the card at deck position ", s.DealCount);
        }
    }
}

// Tells three situations apart, each with its own rules for marks, hidden boxes and dragging:
// outside the removal phase, in it with no pair pending, and in it with the first card of a pair
// already taken.
void CheckPhase(const Game& game, Report& r) {
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    int marked = 0;
    for (int b = 0; b < kBoxCount; ++b) {
        if (!IsFlag(s.Marked[b])) {
            r.Fail("Marked of box ", b, " is ", s.Marked[b]);
        }
        // The sum equals the number of marked boxes as long as each entry is 0 or 1; other values
        // have been reported just above.
        marked += s.Marked[b];
    }
    // DraggedBox is used as a subscript further down, so a bad value ends the check here, whatever
    // the phase.
    if (s.DraggedBox < 0 || s.DraggedBox >= kBoxCount) {
        r.Fail("DraggedBox is ", s.DraggedBox);
        return;
    }
    if (s.RemovalPhase == 0) {
        r.Expect(s.PairPending == 0, "a pair is pending outside the removal phase");
        r.Expect(marked == 0, "a box is marked outside the removal phase");
        for (int b = 0; b < kBoxCount; ++b) {
            if (c.BoardLoc[b].draggable) {
                r.Fail("box ", b, " is draggable outside the removal phase");
            }
            if (!c.BoardLoc[b].shown) {
                r.Fail("box ", b, " is hidden outside the removal phase");
            }
        }
        // Applies to a running game only; before the first game and after the end these three
        // flags are not checked here.
        if (s.GameInProgress != 0 && !game.Ended()) {
            // Between two steps of dealing a card always waits in hand.
            r.Expect(s.BoardFull == 0, "the board is full while dealing");
            r.Expect(s.CardInHand == 1, "no card in hand while dealing");
            r.Expect(s.DealReady == 0, "DealReady is set while a card is in hand");
        }
        return;
    }
    r.Expect(s.BoardFull == 1, "the removal phase runs on a board that is not full");
    r.Expect(!c.Deck.shown, "the current card is shown during the removal phase");
    r.Expect(s.CardInHand == 0, "a card is in hand during the removal phase");
    r.Expect(s.DealReady == 1, "DealReady is clear during the removal phase");
    if (s.PairPending == 0) {
        r.Expect(marked == 0, "a box is marked with no pair pending");
        for (int b = 0; b < kBoxCount; ++b) {
            if (!c.BoardLoc[b].shown) {
                r.Fail("box ", b, " is hidden with no pair pending");
            }
            // With no pair begun, dragging depends on rank alone: a box of rank 7 must be
            // draggable and a box of rank 12 must not.
            if (c.BoardLoc[b].draggable != (s.BoxRank[b] <= 10)) {
                r.Fail("box ", b, " of rank ", s.BoxRank[b],
                       " has draggable = ", c.BoardLoc[b].draggable);
            }
        }
        return;
    }
    const int first = s.DraggedBox;
    // The two cards of a pair add up to ten, so a first card of rank 7 wants a 3.
    const int wanted = 10 - s.BoxRank[first];
    r.Expect(!c.BoardLoc[first].shown, "the first card of the pending pair is shown");
    // A first card of rank ten would make the wanted rank 0, which is the mark of an empty box.
    r.Expect(s.BoxRank[first] < 10, "the first card of the pending pair is not below ten");
    r.Expect(c.DiscardDeck.picture == c.BoardLoc[first].picture,
             "the discard pile does not show the first card of the pending pair");
    r.Expect(marked > 0, "a pair is pending with no partner marked");
    for (int b = 0; b < kBoxCount; ++b) {
        // The first box is left out because a 5 wants another 5 and would otherwise count as its
        // own partner.
        const bool partner = b != first && s.BoxRank[b] == wanted;
        // Catches both errors: a partner left unmarked and a mark on a box that is no partner.
        if ((s.Marked[b] == 1) != partner) {
            r.Fail("box ", b, " of rank ", s.BoxRank[b], " has Marked = ", s.Marked[b],
                   " while rank ", wanted, " is wanted");
        }
        // While a pair is pending, only the marked partners may be dragged; other boxes lose the
        // dragging they had before.
        if (c.BoardLoc[b].draggable != (s.Marked[b] == 1)) {
            r.Fail("box ", b, " has draggable = ", c.BoardLoc[b].draggable,
                   " with Marked = ", s.Marked[b]);
        }
        if (b != first && !c.BoardLoc[b].shown) {
            r.Fail("box ", b, " is hidden though it is not the pending first card");
        }
    }
}

void CheckPile(const Game& game, Report& r) {
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    int shown = 0;
    for (int n = 0; n < kPileCount; ++n) {
        shown += c.cardback[n].shown ? 1 : 0;
    }
    // Adds one summary line; the loop below then names each picture that is wrong.
    if (shown > 1) {
        r.Fail(shown, " pile pictures are shown at once");
    }
    // The pile picture changes after every six cards: deal counts 0 to 5 give picture 0, 6 to 11
    // give picture 1, and 51 gives picture 8. From 52 on the result is -1, which matches no index,
    // so all the pictures must be hidden.
    const int expected = s.DealCount < kDeckSize ? s.DealCount / 6 : -1;
    for (int n = 0; n < kPileCount; ++n) {
        if (c.cardback[n].shown != (n == expected)) {
            r.Fail("pile picture ", n, " has shown = ", c.cardback[n].shown, " at deal count ",
                   s.DealCount);
        }
    }
}

void CheckFlagsAndMenus(const Game& game, Report& r) {
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    const std::array<std::pair<const char*, std::int16_t>, 7> flags{{
        {"CardInHand", s.CardInHand},
        {"DealReady", s.DealReady},
        {"BoardFull", s.BoardFull},
        {"RemovalPhase", s.RemovalPhase},
        {"NoMoves", s.NoMoves},
        {"PairPending", s.PairPending},
        {"GameInProgress", s.GameInProgress},
    }};
    for (const auto& [name, value] : flags) {
        if (!IsFlag(value)) {
            r.Fail(name, " is ", value);
        }
    }
    // The count may run one past the last position, to kDeckSize + 1, so code using it as a deck
    // position has to check the range first.
    if (s.DealCount < 0 || s.DealCount > kDeckSize + 1) {
        r.Fail("DealCount is ", s.DealCount);
    }
    if (s.GameInProgress == 0 && s.DealCount != 0) {
        r.Fail("cards dealt before the first game: ", s.DealCount);
    }
    for (int m = 1; m < kMenuCount; ++m) {
        if (c.menuEnabled[m] != c.menuEnabled[0]) {
            r.Fail("the menu bar entries are not all enabled or all disabled");
            // One line is enough, since the message speaks of the menu bar as a whole.
            break;
        }
    }
    // Menus and current card take turns: exactly one of the two is enabled, so equal values are
    // the error.
    if (c.menuEnabled[0] == c.Deck.enabled) {
        r.Fail("menus enabled = ", c.menuEnabled[0],
               " while the current card enabled = ", c.Deck.enabled);
    }
    const Picture discard = c.DiscardDeck.picture;
    if (discard != c.blankcard.picture && !IsCardPicture(discard)) {
        r.Fail("the discard pile shows neither a card nor the blank-box picture");
    }
}

// The window as created, before its start-up: no picture anywhere yet.
bool BeforeStartUp(const TableControls& c) {
    for (const auto& box : c.BoardLoc) {
        if (box.picture != Picture::none()) {
            return false;
        }
    }
    return c.DiscardDeck.picture == Picture::none();
}

}  // namespace

// Reads the game without changing it, so it can be called between any two steps.
std::vector<std::string> CheckInvariants(const Game& game) {
    Report r;
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    CheckDeck(s, r);
    // A window without pictures needs its own rules. At deal count 0 CheckPile demands that pile
    // picture 0 is shown, while before start-up all of them must be hidden.
    if (BeforeStartUp(c)) {
        for (int b = 0; b < kBoxCount; ++b) {
            if (s.BoxRank[b] != 0) {
                r.Fail("box ", b, " has rank ", s.BoxRank[b], " before start-up");
            }
        }
        for (int n = 0; n < kPileCount; ++n) {
            if (c.cardback[n].shown) {
                r.Fail("pile picture ", n, " is shown before start-up");
            }
        }
        r.Expect(s.GameInProgress == 0 && s.DealCount == 0, "a game was started before start-up");
        return r.Take();
    }
    CheckBoxes(game, r);
    CheckDeckImage(game, r);
    CheckPhase(game, r);
    CheckPile(game, r);
    CheckFlagsAndMenus(game, r);
    return r.Take();
}

GameSnapshot TakeSnapshot(const Game& game) {
    // The values follow the field order of GameSnapshot. Its members are held by value, so later
    // steps of the game leave the snapshot as it is.
    return {game.State(), game.Controls(), game.Ended()};
}

namespace {

// Appends to a list owned by the caller and holds only a reference to it, so that list must
// outlive this object.
class Differ {
  public:
    explicit Differ(std::vector<std::string>& out) : out_(out) {}

    template <typename T>
    void Value(const std::string& name, const T& a, const T& b) {
        if (!(a == b)) {
            std::ostringstream line;
            // Unary plus promotes small integers and flags to int, so a byte-sized value prints as
            // a number and not as a character. It also limits T to types that accept the operator.
            line << name << ": " << +a << " -> " << +b;
            out_.push_back(line.str());
        }
    }
    template <typename T, std::size_t N>
    void Array(const std::string& name, const std::array<T, N>& a, const std::array<T, N>& b) {
        for (std::size_t i = 0; i < N; ++i) {
            Value(name + "[" + std::to_string(i) + "]", a[i], b[i]);
        }
    }
    // Reports only that the picture changed, without the old and new values.
    void Pic(const std::string& name, const Picture& a, const Picture& b) {
        if (a != b) {
            out_.push_back(name + " picture changed");
        }
    }
    // Lists the fields by hand, so a field added to Image goes unnoticed until it gets a line
    // here.
    void Img(const std::string& name, const Image& a, const Image& b) {
        Pic(name, a.picture, b.picture);
        Pic(name + " drag icon", a.dragIcon, b.dragIcon);
        Value(name + ".shown", a.shown, b.shown);
        Value(name + ".enabled", a.enabled, b.enabled);
        Value(name + ".draggable", a.draggable, b.draggable);
        Value(name + ".stretch", a.stretch, b.stretch);
        Value(name + ".border", a.border, b.border);
    }

  private:
    std::vector<std::string>& out_;
};

}  // namespace

// Names each field explicitly, so anything added to GameState or TableControls has to be added
// here too, or a change in it will not be reported.
std::vector<std::string> Differences(const GameSnapshot& before, const GameSnapshot& after) {
    std::vector<std::string> out;
    Differ d(out);
    const GameState& a = before.state;
    const GameState& b = after.state;
    d.Array("DeckCard", a.DeckCard, b.DeckCard);
    d.Array("DeckRank", a.DeckRank, b.DeckRank);
    d.Value("DealCount", a.DealCount, b.DealCount);
    d.Array("BoxRank", a.BoxRank, b.BoxRank);
    d.Value("CardInHand", a.CardInHand, b.CardInHand);
    d.Value("DealReady", a.DealReady, b.DealReady);
    d.Value("BoardFull", a.BoardFull, b.BoardFull);
    d.Value("RemovalPhase", a.RemovalPhase, b.RemovalPhase);
    d.Value("NoMoves", a.NoMoves, b.NoMoves);
    d.Value("PairPending", a.PairPending, b.PairPending);
    d.Array("Marked", a.Marked, b.Marked);
    d.Value("DraggedBox", a.DraggedBox, b.DraggedBox);
    d.Value("GameInProgress", a.GameInProgress, b.GameInProgress);
    const TableControls& x = before.controls;
    const TableControls& y = after.controls;
    for (int i = 0; i < kBoxCount; ++i) {
        d.Img("BoardLoc(" + std::to_string(i) + ")", x.BoardLoc[i], y.BoardLoc[i]);
    }
    d.Img("Deck", x.Deck, y.Deck);
    d.Img("DiscardDeck", x.DiscardDeck, y.DiscardDeck);
    d.Img("blankcard", x.blankcard, y.blankcard);
    for (int n = 0; n < kPileCount; ++n) {
        d.Img("cardback(" + std::to_string(n) + ")", x.cardback[n], y.cardback[n]);
    }
    d.Array("menuEnabled", x.menuEnabled, y.menuEnabled);
    d.Value("ended", before.ended, after.ended);
    return out;
}

std::string JoinViolations(const std::vector<std::string>& violations) {
    std::string out;
    for (const auto& v : violations) {
        // Each line is indented and ends in a newline, so the text can follow a heading in a
        // failure message; an empty list gives an empty string.
        out += "  " + v + "\n";
    }
    return out;
}

}  // namespace shucks::test
