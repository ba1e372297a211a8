// SPDX-License-Identifier: MIT
#include "game.h"

#include <string>

#include "cues.h"
#include "sound_switch.h"

namespace shucks {

namespace {

// Runs the card game as a state machine driven by drops, clicks and menu choices, keeping the
// rules in state_ and what the window shows in controls_. DealNextCard puts up a card and
// DropOnBox places it, until all sixteen boxes are full. DropOnDiscard then takes away tens and
// pairs adding up to ten, and PhaseDecision goes back to dealing once no move is left. Messages
// and sounds go out through the host. Farewell sets ended_, after which the entry points that
// change the game return at once.
constexpr std::string_view kAlertTitle = "Moron ALERT Box";

std::string_view RuleMessage(int rank) {
    switch (rank) {
        case kKing:
            return "Checking the rules you would find that Kings can only go in the corners";
        case kQueen:
            return "Checking the rules you would find that Queens go in the middle blocks on the "
                   "top or bottom";
        default:
            return "Checking the rules you would find that Jacks can only go in the middle on the "
                   "sides";
    }
}

bool ValidBox(int box) {
    return box >= 0 && box < kBoxCount;
}

}  // namespace

// The controls before start-up. NewGame later copies blankcard's picture into every box and takes
// the draggable flag away, and PauseGame is what first enables the menus.
TableControls TableControls::Created() {
    TableControls c;
    for (int i = 0; i < kBoxCount; ++i) {
        Image& box = c.BoardLoc[i];
        box.border = true;
        box.draggable = true;
        box.stretch = i != 0;
    }
    c.Deck.border = true;
    c.Deck.draggable = true;
    c.Deck.dragIcon = Picture::icon();
    c.blankcard.picture = Picture::blank();
    c.blankcard.shown = false;
    c.blankcard.stretch = true;
    for (int n = 0; n < kPileCount; ++n) {
        c.cardback[n].picture = Picture::pile(static_cast<std::int16_t>(n));
        c.cardback[n].shown = false;
    }
    c.menuEnabled.fill(false);
    return c;
}

Game::Game(Host& host) : host_(host), rng_(&defaultRng_), clock_(&defaultClock_) {}

// Only the addresses of the generator and the clock are kept, so both must outlive the game.
Game::Game(Host& host, UniformSource& rng, Clock& clock)
    : host_(host), rng_(&rng), clock_(&clock) {}

// ---- Input the window can produce --------------------------------------------------------------

bool Game::CanDrag(DragSource source) const {
    switch (source.kind) {
        case DragSource::Kind::Deck:
            // Before start-up the current card is an empty frame that the
            // window would let the player drag; it carries no card.
            return state_.CardInHand == 1 && controls_.Deck.shown && controls_.Deck.enabled &&
                   controls_.Deck.draggable;
        case DragSource::Kind::Box:
            // The draggable flag carries the rules of the removal phase: with a pair pending, only
            // the partners of the first card have it. The range check comes first because the box
            // number is used as an index.
            return ValidBox(source.box) && controls_.BoardLoc[source.box].shown &&
                   controls_.BoardLoc[source.box].enabled &&
                   controls_.BoardLoc[source.box].draggable;
        case DragSource::Kind::Other:
            break;
    }
    return false;
}

// The counterpart of CanDrag for boxes: a box takes clicks only while it cannot be dragged. With a
// pair pending that means the boxes that are no partner, and ClickBox uses such a click to call
// the pair off.
bool Game::CanClickBox(int box) const {
    return ValidBox(box) && controls_.BoardLoc[box].shown && controls_.BoardLoc[box].enabled &&
           !controls_.BoardLoc[box].draggable;
}

bool Game::MenuEnabled(Menu menu) const {
    return controls_.menuEnabled[static_cast<int>(menu)];
}

// ---- Outward calls -----------------------------------------------------------------------------

void Game::Cue(std::string_view file) {
    PlayCue(host_, file);
}

std::int16_t Game::Ask(std::string_view text, std::string_view title, std::int16_t type) {
    return host_.ShowMessage(text, title, type);
}

void Game::Refuse(std::string_view cueFile, std::string_view text, std::int16_t type) {
    Cue(cueFile);
    Ask(text, kAlertTitle, type);
}

void Game::Farewell() {
    host_.ShowFarewell();
    // Set before EndProgram, so that any input arriving from that call on finds the game closed.
    ended_ = true;
    host_.EndProgram();
}

// ---- Deck and new game -------------------------------------------------------------------------

void Game::ShuffleDeck() {
    if (ended_) {
        return;
    }
    // The seed is the clock's fraction of a second in ten-thousandths, so a reading ending in .25
    // gives 2500. Seeding must come before ShuffleInto, which only draws.
    rng_->Seed(static_cast<std::uint32_t>(SeedFromClock(clock_->SecondsSinceMidnight())));
    ShuffleInto(state_.DeckCard, state_.DeckRank, *rng_);
}

// Clears the table for both uses: a nonzero onlyReset stops there, as StartUp wants, and 0 goes on
// to deal the first card. The DealCount of 0 set here is what makes DealNextCard shuffle.
void Game::NewGame(std::int16_t onlyReset) {
    if (ended_) {
        return;
    }
    host_.SetBusyCursor(true);
    state_.DealCount = 0;
    state_.BoardFull = 0;
    for (int b = 0; b < kBoxCount; ++b) {
        state_.BoxRank[b] = 0;
        Image& box = controls_.BoardLoc[b];
        box.picture = controls_.blankcard.picture;
        box.stretch = false;
        box.draggable = false;
        box.dragIcon = controls_.Deck.dragIcon;
    }
    state_.RemovalPhase = 0;
    state_.PairPending = 0;
    state_.Marked.fill(0);
    // The first card of a pending pair has its box hidden. If the game is restarted at that
    // moment, the box must be shown again or the new board would lack it.
    if (ValidBox(state_.DraggedBox) && !controls_.BoardLoc[state_.DraggedBox].shown) {
        controls_.BoardLoc[state_.DraggedBox].shown = true;
    }
    controls_.DiscardDeck.picture = controls_.blankcard.picture;
    for (int n = 0; n < kPileCount; ++n) {
        controls_.cardback[n].shown = n == 0;
    }
    if (onlyReset == 0) {
        state_.GameInProgress = 1;
        DealNextCard();
    }
    host_.SetBusyCursor(false);
}

// ---- Dealing and placement ---------------------------------------------------------------------

void Game::SwitchPile() {
    // Called after the count has gone up. At 6 cards back 0 gives way to back 1, at 48 back 7
    // gives way to back 8, and at 52 back 8 is hidden too, leaving no pile.
    const int d = state_.DealCount;
    if (d % 6 == 0 && d >= 6 && d <= 48) {
        controls_.cardback[d / 6 - 1].shown = false;
        controls_.cardback[d / 6].shown = true;
    } else if (d == kDeckSize) {
        controls_.cardback[8].shown = false;
    }
}

void Game::DealNextCard() {
    if (ended_) {
        return;
    }
    if (state_.DealCount == 0) {
        // A game restarted with a card still in hand has DealReady at 0, and the guard below would
        // then refuse to deal.
        state_.DealReady = 1;
        controls_.Deck.shown = false;
        controls_.Deck.picture = Picture::card(state_.DeckCard[0]);
        ShuffleDeck();
        host_.SetBusyCursor(false);
    }
    // No card is dealt onto a full board, nor while the last one still waits to be placed.
    if (state_.BoardFull != 0 || state_.DealReady == 0 || state_.DealCount > kDeckSize) {
        return;
    }
    ++state_.DealCount;
    SwitchPile();
    // The count reaches 53 only when all 52 cards have been placed and the board has room again,
    // which is the win. It must be caught before the deck arrays are read, as their last index is
    // 52.
    if (state_.DealCount == kDeckSize + 1) {
        CelebrateWin();
        // The program may have been closed while the victory was on show, and then no question may
        // follow.
        if (ended_) {
            return;
        }
        const auto answer =
            Ask("I don't believe it!  Bet you can't win again!", "Unbelievable", msg::YesNo);
        if (answer == msg::Yes) {
            PlayAgain();
        } else {
            Farewell();
        }
        return;
    }
    controls_.Deck.picture = Picture::card(state_.DeckCard[state_.DealCount]);
    controls_.Deck.shown = true;
    state_.CardInHand = 1;
    state_.DealReady = 0;
    DeadEndTest();
}

void Game::DeadEndTest() {
    // A number card fits any free box, so only face cards can be stuck. A King, for example, ends
    // the game when boxes 0, 3, 12 and 15 all hold a rank other than 0.
    const int rank = state_.DeckRank[state_.DealCount];
    const auto boxes = RoleBoxes(rank);
    if (!boxes) {
        return;
    }
    for (const auto b : *boxes) {
        if (state_.BoxRank[b] == 0) {
            return;
        }
    }
    // These numbers select the entry of kReasons in GameOver, where 1 is the full board without a
    // move. Changing either side means changing the other.
    GameOver(static_cast<std::int16_t>(rank == kKing ? 2 : rank == kQueen ? 3 : 4));
}

void Game::DropOnBox(int box, DragSource source) {
    if (ended_ || !ValidBox(box) || state_.RemovalPhase != 0) {
        return;
    }
    if (source.kind != DragSource::Kind::Deck || !CanDrag(source)) {
        return;
    }
    // The two checks below are independent, so a face card dropped on an occupied box outside its
    // kind is refused twice, with two messages.
    bool place = state_.CardInHand == 1;
    if (!IsBlank(box)) {
        place = false;
        Refuse(cue::Occupied, "That space is occupied!", msg::Question);
    }
    const std::int16_t rank = state_.DeckRank[state_.DealCount];
    if (RoleBoxes(rank) && !BoxTakes(box, rank)) {
        place = false;
        Refuse(cue::WrongBox, RuleMessage(rank), msg::Question);
    }
    if (place) {
        controls_.BoardLoc[box].picture = controls_.Deck.picture;
        state_.BoxRank[box] = rank;
        // CardInHand and DealReady change together: the first ends dragging of the current card,
        // the second lets DealNextCard bring the next.
        state_.CardInHand = 0;
        state_.DealReady = 1;
        controls_.Deck.shown = false;
    }

    state_.BoardFull = 1;
    for (int b = 0; b < kBoxCount; ++b) {
        if (IsBlank(b)) {
            state_.BoardFull = 0;
        }
    }
    if (state_.BoardFull == 1) {
        CheckForMoves();
        // GameOver may already have started a new game when it returns, so nothing after it may
        // rely on the old board.
        if (state_.NoMoves == 0) {
            state_.RemovalPhase = 1;
            MakeNumberCardsDraggable();
        } else {
            GameOver(1);
        }
    } else {
        // This is reached after a refused drop as well. DealReady is then still 0, so the call
        // returns without dealing and the card stays in hand.
        DealNextCard();
    }
}

void Game::DropOnTable(DragSource source) {
    if (ended_ || !CanDrag(source)) {
        return;
    }
    Refuse(cue::Table, "Cards must go in a box!", msg::Question);
}

// ---- Removal phase -----------------------------------------------------------------------------

void Game::MakeNumberCardsDraggable() {
    // Flags are only switched on here, never off. Callers that need a box held fast must clear its
    // flag themselves.
    for (int b = 0; b < kBoxCount; ++b) {
        if (state_.BoxRank[b] <= 10) {
            controls_.BoardLoc[b].draggable = true;
        }
    }
}

void Game::CheckForMoves() {
    if (ended_) {
        return;
    }
    // Indexed by rank, with index 0 unused; face cards are left out as they can never be removed.
    std::array<int, 11> count{};
    for (const auto rank : state_.BoxRank) {
        if (rank >= 1 && rank <= 10) {
            ++count[rank];
        }
    }
    state_.NoMoves = 1;
    // Covers the pairs 1 + 9, 2 + 8, 3 + 7 and 4 + 6. Fives pair with each other and so need two,
    // and a ten goes alone.
    for (int r = 1; r <= 4; ++r) {
        if (count[r] != 0 && count[10 - r] != 0) {
            state_.NoMoves = 0;
        }
    }
    if (count[5] >= 2) {
        state_.NoMoves = 0;
    }
    if (count[10] != 0) {
        state_.NoMoves = 0;
    }
}

void Game::FindMatches(std::int16_t wanted, PartnerList& list, std::int16_t& count) const {
    // Matches are stored from index 1, so list[1] is the first one found. The count goes on rising
    // when the list is full, which is why the caller also limits its loop by the list's size.
    count = 0;
    for (int i = 0; i < kBoxCount; ++i) {
        if (state_.BoxRank[i] == wanted) {
            ++count;
            // No rank occurs more than four times; the guard keeps a wanted
            // rank of 0 (sixteen empty boxes) from writing past the list.
            if (count < static_cast<std::int16_t>(list.size())) {
                list[count] = static_cast<std::int16_t>(i);
            }
        }
    }
}

void Game::DropOnDiscard(DragSource source) {
    if (ended_ || !CanDrag(source)) {
        return;
    }
    if (state_.RemovalPhase == 0) {
        Refuse(cue::WrongBox, "Dragging the card might help!", msg::Exclamation);
        return;
    }
    if (source.kind != DragSource::Kind::Box) {
        return;
    }
    // CanDrag has already checked that this number lies within the board.
    const int dropped = source.box;

    // A pair takes two drops. If a 7 is dropped first, its box is hidden but keeps its rank, and
    // only the boxes holding a 3 can be dragged next. Dropping one of those empties both boxes.
    // Until then ClickBox can undo the first step.
    if (state_.PairPending == 0) {
        state_.DraggedBox = static_cast<std::int16_t>(dropped);
        const int rank = state_.BoxRank[dropped];
        if (rank > 10) {
            Refuse(cue::Occupied, "The face cards CANNOT be removed!", msg::Stop);
            return;
        }
        if (rank == 10) {
            state_.BoxRank[dropped] = 0;
            // The discard pile must take the picture before the box is blanked.
            controls_.DiscardDeck.picture = controls_.BoardLoc[dropped].picture;
            controls_.BoardLoc[dropped].picture = controls_.blankcard.picture;
            PhaseDecision();
            return;
        }
        PartnerList partners{};
        std::int16_t count = 0;
        FindMatches(static_cast<std::int16_t>(10 - rank), partners, count);
        if (count == 0) {
            Refuse(cue::Occupied, "That card cannot be removed!", msg::Exclamation);
            return;
        }
        // A five looks for fives and so finds itself; a count of 1 means that it has no partner.
        if (rank == 5 && count < 2) {
            Refuse(cue::Occupied, "That card cannot be removed!", msg::Question);
            return;
        }
        state_.PairPending = 1;
        controls_.BoardLoc[state_.DraggedBox].shown = false;
        controls_.DiscardDeck.picture = controls_.BoardLoc[state_.DraggedBox].picture;
        for (auto& box : controls_.BoardLoc) {
            box.draggable = false;
        }
        for (int e = 1; e <= count && e < static_cast<int>(partners.size()); ++e) {
            const int p = partners[e];
            // The dropped five is in its own list of partners and must not be marked as its own
            // second card.
            if (p != state_.DraggedBox) {
                state_.Marked[p] = 1;
                if (state_.BoxRank[p] <= 10) {
                    controls_.BoardLoc[p].draggable = true;
                }
            }
        }
        return;
    }

    // Second card of a pending pair.
    if (state_.Marked[dropped] == 1) {
        const int first = state_.DraggedBox;
        state_.BoxRank[first] = 0;
        controls_.BoardLoc[first].picture = controls_.blankcard.picture;
        // The box was hidden when the pair was begun and would stay out of sight as an empty box
        // otherwise.
        controls_.BoardLoc[first].shown = true;
        controls_.DiscardDeck.picture = controls_.BoardLoc[dropped].picture;
        state_.BoxRank[dropped] = 0;
        controls_.BoardLoc[dropped].picture = controls_.blankcard.picture;
    }
    state_.Marked.fill(0);
    // Must run before PhaseDecision, which takes the flags away again when dealing resumes.
    MakeNumberCardsDraggable();
    state_.PairPending = 0;
    PhaseDecision();
}

void Game::PhaseDecision() {
    CheckForMoves();
    if (state_.NoMoves == 0) {
        return;
    }
    state_.RemovalPhase = 0;
    // Without this DealNextCard would return at its guard. After the 52nd card the same call leads
    // to the win.
    state_.BoardFull = 0;
    for (auto& box : controls_.BoardLoc) {
        box.draggable = false;
    }
    DealNextCard();
}

void Game::ClickBox(int box) {
    if (ended_ || !CanClickBox(box) || state_.RemovalPhase != 1) {
        return;
    }
    state_.Marked.fill(0);
    MakeNumberCardsDraggable();
    // Showing the box is enough to give the card back, as its rank and picture are not cleared
    // until the second drop.
    controls_.BoardLoc[state_.DraggedBox].shown = true;
    controls_.DiscardDeck.picture = controls_.blankcard.picture;
    state_.PairPending = 0;
}

// ---- End of a game -----------------------------------------------------------------------------

void Game::GameOver(std::int16_t reason) {
    struct Reason {
        std::string_view text;
        std::string_view cue;
    };
    static constexpr std::array<Reason, 4> kReasons{{
        {"No Cards can be removed!", cue::BoardStuck},
        {"That King has no where to go!", cue::KingStuck},
        {"That Queen has no where to go!", cue::QueenStuck},
        {"That Jack has no where to go!", cue::JackStuck},
    }};
    if (ended_ || reason < 1 || reason > 4) {
        return;
    }
    host_.RepaintDeck();
    const Reason& r = kReasons[reason - 1];
    Cue(r.cue);
    std::string text(r.text);
    text += "\r\nCan you stand another thrashing";
    if (Ask(text, "Wimp Meter", msg::YesNo) == msg::Yes) {
        PlayAgain();
    } else {
        Farewell();
    }
}

// The new game runs even when the last one ended while paused: removals go
// on while the game is paused, and the last of them can end the game.
void Game::PlayAgain() {
    // NewGame comes first because it sets GameInProgress and deals; ResumeGame then enables the
    // current card and closes the menus.
    NewGame(0);
    ResumeGame();
}

void Game::CelebrateWin() {
    if (ended_) {
        return;
    }
    Cue(cue::WinWoo);
    Cue(cue::Applause);
    Cue(cue::PartyHorn);
    Cue(cue::Applause);
    host_.ShowVictory();
}

// ---- Start-up, menus and the pause control -----------------------------------------------------

void Game::StartUp() {
    if (ended_) {
        return;
    }
    // With no game in progress, BackgroundClick and ResumeIfPaused do nothing, so the table stays
    // paused until the Game menu starts a game.
    state_.GameInProgress = 0;
    NewGame(1);
    PauseGame();
    SoundOn = 1;
    host_.ShowAbout();
}

void Game::PauseGame() {
    if (ended_) {
        return;
    }
    // Menus and the current card are switched in opposite directions, and Deck.enabled serves as
    // the pause flag elsewhere. The boxes are not touched.
    controls_.menuEnabled.fill(true);
    controls_.Deck.enabled = false;
}

void Game::ResumeGame() {
    if (ended_) {
        return;
    }
    controls_.menuEnabled.fill(false);
    controls_.Deck.enabled = true;
}

void Game::GameMenu(std::int16_t index) {
    if (ended_ || !MenuEnabled(Menu::Game)) {
        return;
    }
    // Index 2 resumes a game; with none in progress it starts one instead.
    if (state_.GameInProgress == 0 && index == 2) {
        index = 1;
    }
    if (index == 1) {
        controls_.Deck.enabled = true;
        NewGame(0);
    }
    if (index == 2) {
        controls_.Deck.enabled = true;
    }
    if (index == 3) {
        Farewell();
        return;
    }
    // NewGame has set GameInProgress by now, so both a new and a resumed game leave the pause
    // here.
    if (state_.GameInProgress != 0) {
        ResumeGame();
    }
}

void Game::ResumeIfPaused() {
    if (state_.GameInProgress != 0 && !controls_.Deck.enabled) {
        ResumeGame();
    }
}

void Game::CloseRequested() {
    if (ended_) {
        return;
    }
    // Unlike the menu entries, this works while a game is running and the menus are disabled.
    Farewell();
}

void Game::AboutMenu() {
    if (ended_ || !MenuEnabled(Menu::About)) {
        return;
    }
    host_.ShowAbout();
    ResumeIfPaused();
}

void Game::HelpMenu() {
    if (ended_ || !MenuEnabled(Menu::Help)) {
        return;
    }
    host_.ShowHelp();
    ResumeIfPaused();
}

void Game::SoundMenu(std::int16_t index) {
    if (ended_ || !MenuEnabled(Menu::Sound)) {
        return;
    }
    // Any index other than 1 turns the sound off.
    SoundOn = index == 1 ? 1 : 0;
    if (state_.GameInProgress != 0) {
        ResumeGame();
    }
}

void Game::BackgroundClick() {
    if (ended_ || state_.GameInProgress == 0) {
        return;
    }
    // One click pauses and the next resumes; KeyPress shares this toggle.
    if (!controls_.Deck.enabled) {
        ResumeGame();
    } else {
        PauseGame();
    }
}

void Game::KeyPress() {
    BackgroundClick();
}

}  // namespace shucks
