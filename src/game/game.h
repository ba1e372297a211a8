// SPDX-License-Identifier: MIT
// The game: all state of a run of the table, the rules that change it, and the
// commands of the main window, in plain C++. The window forwards its events
// here and draws from Controls(); everything outward goes through Host.
#pragma once

#include <array>
#include <cstdint>

#include "deck.h"
#include "host.h"
#include "picture.h"
#include "random.h"

namespace shucks {

// Every item is 0 when the table is created; flags hold 0 or 1.
struct GameState {
    DeckArray DeckCard{};
    DeckArray DeckRank{};
    std::int16_t DealCount = 0;
    std::array<std::int16_t, kBoxCount> BoxRank{};
    std::int16_t CardInHand = 0;
    std::int16_t DealReady = 0;
    std::int16_t BoardFull = 0;
    std::int16_t RemovalPhase = 0;
    std::int16_t NoMoves = 0;
    std::int16_t PairPending = 0;
    std::array<std::int16_t, kBoxCount> Marked{};
    std::int16_t DraggedBox = 0;
    std::int16_t GameInProgress = 0;
};

// The four bar entries of the menu, left to right.
enum class Menu : std::uint8_t { Game, About, Help, Sound };
inline constexpr int kMenuCount = 4;

// The controls of the table whose look the rules change.
struct TableControls {
    std::array<Image, kBoxCount> BoardLoc{};
    Image Deck;
    Image DiscardDeck;
    Image blankcard;
    std::array<Image, kPileCount> cardback{};
    std::array<bool, kMenuCount> menuEnabled{};

    // The settings of every control when the window is created.
    static TableControls Created();

    friend bool operator==(const TableControls&, const TableControls&) = default;
};

// The control a drag carries: the current card or a board box.
struct DragSource {
    enum class Kind : std::uint8_t { Deck, Box, Other };
    Kind kind = Kind::Other;
    std::int16_t box = 0;

    static constexpr DragSource deck() { return {Kind::Deck, 0}; }
    static constexpr DragSource boxAt(int b) { return {Kind::Box, static_cast<std::int16_t>(b)}; }
    friend constexpr bool operator==(const DragSource&, const DragSource&) = default;
};

// Partner list of FindMatches, numbered from 1 (entry 0 unused).
using PartnerList = std::array<std::int16_t, 5>;

class Game {
  public:
    // The defaults are the system clock and the default generator.
    explicit Game(Host& host);
    Game(Host& host, UniformSource& rng, Clock& clock);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const GameState& State() const { return state_; }
    const TableControls& Controls() const { return controls_; }
    UniformSource& Rng() { return *rng_; }
    // True once the program has been ended; from then on every call is a no-op.
    bool Ended() const { return ended_; }

    // What the window lets the player do, read from the controls' state:
    // a hidden or disabled control takes no input, a box in automatic drag
    // mode raises no click, one in manual mode cannot be dragged.
    bool CanDrag(DragSource source) const;
    bool CanClickBox(int box) const;
    bool MenuEnabled(Menu menu) const;

    // Deck and new game.
    void ShuffleDeck();
    void NewGame(std::int16_t onlyReset);

    // Dealing and placement.
    void DealNextCard();
    void DropOnBox(int box, DragSource source);
    void DropOnTable(DragSource source);

    // Removal phase.
    void DropOnDiscard(DragSource source);
    void ClickBox(int box);
    void CheckForMoves();
    void FindMatches(std::int16_t wanted, PartnerList& list, std::int16_t& count) const;

    // End of a game.
    void GameOver(std::int16_t reason);
    void CelebrateWin();

    // The window's start-up, its menu commands and the pause control.
    // Menu indexes count from 1, as the menu arrays do.
    void StartUp();
    void GameMenu(std::int16_t index);
    void AboutMenu();
    void HelpMenu();
    void SoundMenu(std::int16_t index);
    void BackgroundClick();
    void KeyPress();
    void PauseGame();
    void ResumeGame();
    // The window asked to close from outside the game (the window manager's
    // close button, a log-out): the same goodbye as Exit Game, in any state.
    void CloseRequested();

  private:
    void Cue(std::string_view file);
    std::int16_t Ask(std::string_view text, std::string_view title, std::int16_t type);
    void Refuse(std::string_view cueFile, std::string_view text, std::int16_t type);
    void Farewell();
    // Yes to the question at the end of a game.
    void PlayAgain();
    void SwitchPile();
    void DeadEndTest();
    void PhaseDecision();
    void ResumeIfPaused();
    void MakeNumberCardsDraggable();
    bool IsBlank(int box) const {
        return controls_.BoardLoc[box].picture == controls_.blankcard.picture;
    }

    Host& host_;
    SplitMixSource defaultRng_;
    SystemClock defaultClock_;
    UniformSource* rng_;
    Clock* clock_;
    GameState state_;
    TableControls controls_ = TableControls::Created();
    bool ended_ = false;
};

}  // namespace shucks
