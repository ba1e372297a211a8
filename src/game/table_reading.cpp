// SPDX-License-Identifier: MIT
#include "table_reading.h"

#include <array>
#include <string_view>

#include "game.h"
#include "sound_switch.h"

namespace shucks {

namespace {

// Puts the state of the table into English phrases. ReadTable takes a const Game, reads its state
// and controls, and returns a TableReading by value, so a reading leaves the game as it was.
// Pictures and shown flags decide which cards are named, while the state's flags add the phase,
// the pending pair and the pause. Card names in boxes, piles and hints come from CardName, so they
// are worded alike.
constexpr std::array<std::string_view, 4> kSuits{"Spades", "Diamonds", "Clubs", "Hearts"};

// A box's role is said only while it is empty: that is when it matters
// where a card may go.
std::string_view BoxRole(int box) {
    // Boxes count from 0, row by row, four to a row; the inner ones, 5, 6, 9 and 10, have no role.
    // Each phrase starts with a comma because BoxText appends it to the number: empty box 4 reads
    // "Box 5, left side, for Jacks: empty".
    switch (box) {
        case 0:
        case 3:
        case 12:
        case 15:
            return ", corner, for Kings";
        case 1:
        case 2:
            return ", top row, for Queens";
        case 13:
        case 14:
            return ", bottom row, for Queens";
        case 4:
        case 8:
            return ", left side, for Jacks";
        case 7:
        case 11:
            return ", right side, for Jacks";
        default:
            return "";
    }
}

// Index 0 is the card back and counts as no card. The shown flag is not tested here, so a hidden
// image can still pass.
bool ShowsCard(const Image& image) {
    return image.picture.kind == Picture::Kind::Card && image.picture.index >= 1 &&
           image.picture.index <= kDeckSize;
}

std::string BoxText(const Game& game, int box, bool pending) {
    const Image& image = game.Controls().BoardLoc[static_cast<std::size_t>(box)];
    std::string text = "Box " + std::to_string(box + 1);
    if (!ShowsCard(image)) {
        return text.append(BoxRole(box)).append(": empty");
    }
    text.append(": ").append(CardName(image.picture.index));
    if (pending) {
        text.append(", waiting on the discard pile for its partner");
    }
    return text;
}

std::string PileText(const TableControls& c) {
    // The first shown picture wins, so n = 3 reads as stage 4. The last picture, the empty place,
    // is left out of both loop and total and ends as "gone".
    for (int n = 0; n < kPileCount - 1; ++n) {
        if (c.cardback[static_cast<std::size_t>(n)].shown) {
            if (n == 0) {
                return "Deck pile: full";
            }
            return "Deck pile: stage " + std::to_string(n + 1) + " of " +
                   std::to_string(kPileCount - 1);
        }
    }
    return "Deck pile: gone";
}

}  // namespace

std::string CardName(int id) {
    // Keeps ids outside the deck, such as 0 for the back, away from the suit lookup below.
    if (id < 1 || id > kDeckSize) {
        return "no card";
    }
    std::string rank;
    switch (RankOf(id)) {
        case 1:
            rank = "Ace";
            break;
        case kJack:
            rank = "Jack";
            break;
        case kQueen:
            rank = "Queen";
            break;
        case kKing:
            rank = "King";
            break;
        default:
            rank = std::to_string(RankOf(id));
    }
    return rank + " of " + std::string(kSuits[static_cast<std::size_t>(SuitOf(id))]);
}

TableReading ReadTable(const Game& game) {
    const GameState& s = game.State();
    const TableControls& c = game.Controls();
    TableReading r;

    // The first card of a pair is the one box that is hidden: its card
    // waits on the discard pile.
    const bool pairPending = s.RemovalPhase != 0 && s.PairPending != 0;
    for (int b = 0; b < kBoxCount; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // DraggedBox counts from 0 like b, and its value alone proves nothing: a pair must be
        // pending and the box hidden.
        r.boxPending[i] = pairPending && b == s.DraggedBox && !c.BoardLoc[i].shown;
        r.boxes[i] = BoxText(game, b, r.boxPending[i]);
    }

    // A hidden deck reads as "none" even if its picture is still a card.
    const bool dealt = c.Deck.shown && ShowsCard(c.Deck);
    r.dealt = dealt ? "Dealt card: " + CardName(c.Deck.picture.index) : "Dealt card: none";
    r.dealtLocked = !c.Deck.enabled;
    r.pile = PileText(c);

    if (ShowsCard(c.DiscardDeck)) {
        r.discard = "Discard pile: " + CardName(c.DiscardDeck.picture.index);
        if (pairPending) {
            r.discardPending = true;
            r.discard += ", waiting for its partner";
        }
    } else {
        r.discard = "Discard pile: empty";
    }

    // The play state has no flag of its own: it is the dealt card's lock.
    const bool paused = s.GameInProgress != 0 && !c.Deck.enabled;
    if (s.GameInProgress == 0) {
        r.table = "Table: no game yet";
        r.tableHint = "Choose New Game from the Game menu to deal the first card.";
    } else {
        r.table = paused ? "Table: game paused" : "Table: game running";
        if (s.RemovalPhase != 0) {
            r.table += ", removal phase";
        }
        // Order matters: a pause outranks the other hints, and a pending pair, which implies the
        // removal phase, must be tested before it.
        if (paused) {
            r.tableHint = "Click the table or press a key to go on.";
        } else if (pairPending) {
            r.tableHint = "Drag a card that makes 10 with the " +
                          CardName(c.DiscardDeck.picture.index) +
                          " onto the discard pile, or click a box to take it back.";
        } else if (s.RemovalPhase != 0) {
            r.tableHint = "Drag a 10, or two cards that add up to 10, onto the discard pile.";
        } else {
            r.tableHint = "Drag the dealt card into a box.";
        }
    }
    r.soundOn = SoundOn == 1;
    return r;
}

}  // namespace shucks
