// SPDX-License-Identifier: MIT
// Reads the input as a run of player actions (drops of any control on any
// target, clicks, key presses, menu commands, answers to the questions),
// legal or not, and checks the table after every one of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fake_host.h"
#include "game/game.h"
#include "game/sound_switch.h"
#include "invariants.h"
#include "table.h"

namespace {

using shucks::DragSource;
using shucks::Game;
using shucks::Menu;
using shucks::test::FakeHost;
using shucks::test::HostEvent;

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& lines) {
    std::fprintf(stderr, "%s\n%s", what.c_str(), shucks::test::JoinViolations(lines).c_str());
    std::abort();
}

// Each shuffle reads a later time, so one input plays many different deals.
class SteppingClock final : public shucks::Clock {
  public:
    SteppingClock(double start, double step) : now_(start), step_(step) {}
    double SecondsSinceMidnight() override {
        const double t = now_;
        now_ += step_;
        return t;
    }

  private:
    double now_;
    double step_;
};

// Sources the window never sends are in the mix on purpose: boxes out of
// range and controls that are not ours.
DragSource PickSource(FuzzedDataProvider& in) {
    const auto b = in.ConsumeIntegral<std::uint8_t>();
    if (b < 40) {
        return DragSource::deck();
    }
    if (b < 232) {
        return DragSource::boxAt(static_cast<int>(b % 20) - 2);
    }
    return DragSource{DragSource::Kind::Other, static_cast<std::int16_t>(b)};
}

int PickBox(FuzzedDataProvider& in) {
    return static_cast<int>(in.ConsumeIntegral<std::uint8_t>() % 20) - 2;
}

std::int16_t PickMenuIndex(FuzzedDataProvider& in) {
    const auto b = in.ConsumeIntegral<std::uint8_t>();
    return b < 240 ? static_cast<std::int16_t>(b % 3 + 1) : static_cast<std::int16_t>(b - 244);
}

// A cheap first look, so the full list of differences is only built for a
// failure.
bool SameImage(const shucks::Image& a, const shucks::Image& b) {
    return a.picture == b.picture && a.shown == b.shown && a.enabled == b.enabled &&
           a.draggable == b.draggable && a.stretch == b.stretch && a.border == b.border &&
           a.dragIcon == b.dragIcon;
}

bool Same(const shucks::test::GameSnapshot& x, const shucks::test::GameSnapshot& y) {
    const auto& a = x.state;
    const auto& b = y.state;
    if (a.DeckCard != b.DeckCard || a.DeckRank != b.DeckRank || a.DealCount != b.DealCount ||
        a.BoxRank != b.BoxRank || a.CardInHand != b.CardInHand || a.DealReady != b.DealReady ||
        a.BoardFull != b.BoardFull || a.RemovalPhase != b.RemovalPhase || a.NoMoves != b.NoMoves ||
        a.PairPending != b.PairPending || a.Marked != b.Marked || a.DraggedBox != b.DraggedBox ||
        a.GameInProgress != b.GameInProgress || x.ended != y.ended ||
        x.controls.menuEnabled != y.controls.menuEnabled) {
        return false;
    }
    for (int i = 0; i < shucks::kBoxCount; ++i) {
        if (!SameImage(x.controls.BoardLoc[i], y.controls.BoardLoc[i])) {
            return false;
        }
    }
    for (int i = 0; i < shucks::kPileCount; ++i) {
        if (!SameImage(x.controls.cardback[i], y.controls.cardback[i])) {
            return false;
        }
    }
    return SameImage(x.controls.Deck, y.controls.Deck) &&
           SameImage(x.controls.DiscardDeck, y.controls.DiscardDeck) &&
           SameImage(x.controls.blankcard, y.controls.blankcard);
}

bool ValidBox(int box) {
    return box >= 0 && box < shucks::kBoxCount;
}

bool IsRefusal(const HostEvent& e) {
    return e.kind == HostEvent::Kind::Message && e.title == "Moron ALERT Box";
}
bool IsQuestion(const HostEvent& e) {
    return e.kind == HostEvent::Kind::Message && e.type == shucks::msg::YesNo;
}

// What the window makes of an action: it sends it (Sent), its constraints
// keep it from the engine (Blocked: the engine must ignore it too), or it is
// a value the window never produces, such as menu index 7 (Foreign: the
// table must stay sound, but any outcome is allowed).
enum class Verdict : std::uint8_t { Sent, Blocked, Foreign };

struct Step {
    Verdict verdict = Verdict::Sent;
    const char* name = "";
};

Verdict If(bool sent) {
    return sent ? Verdict::Sent : Verdict::Blocked;
}

Verdict MenuVerdict(bool enabled, std::int16_t index, int items) {
    if (!enabled) {
        return Verdict::Blocked;
    }
    return index >= 1 && index <= items ? Verdict::Sent : Verdict::Foreign;
}

Step Act(Game& game, FuzzedDataProvider& in) {
    const auto op = in.ConsumeIntegral<std::uint8_t>() % 13;
    switch (op) {
        case 0: {
            const int box = PickBox(in);
            const DragSource s = PickSource(in);
            const bool sent = ValidBox(box) && game.CanDrag(s);
            game.DropOnBox(box, s);
            return {If(sent), "drop on a box"};
        }
        case 1: {
            const DragSource s = PickSource(in);
            const bool sent = game.CanDrag(s);
            game.DropOnDiscard(s);
            return {If(sent), "drop on the discard pile"};
        }
        case 2: {
            const DragSource s = PickSource(in);
            const bool sent = game.CanDrag(s);
            game.DropOnTable(s);
            return {If(sent), "drop on the table"};
        }
        case 3: {
            const int box = PickBox(in);
            const bool sent = game.CanClickBox(box);
            game.ClickBox(box);
            return {If(sent), "click on a box"};
        }
        case 4:
            game.BackgroundClick();
            return {Verdict::Sent, "click on the table"};
        case 5:
            game.KeyPress();
            return {Verdict::Sent, "key press"};
        case 6: {
            const std::int16_t i = PickMenuIndex(in);
            const Verdict v = MenuVerdict(game.MenuEnabled(Menu::Game), i, 3);
            game.GameMenu(i);
            return {v, "Game menu command"};
        }
        case 7: {
            const bool sent = game.MenuEnabled(Menu::About);
            game.AboutMenu();
            return {If(sent), "About menu command"};
        }
        case 8: {
            const bool sent = game.MenuEnabled(Menu::Help);
            game.HelpMenu();
            return {If(sent), "Help menu command"};
        }
        case 9: {
            const std::int16_t i = PickMenuIndex(in);
            const Verdict v = MenuVerdict(game.MenuEnabled(Menu::Sound), i, 2);
            game.SoundMenu(i);
            return {v, "Sound menu command"};
        }
        default: {
            // A few sensible moves in a row, so that inputs reach the removal
            // phase and the end of a game.
            const int n = 1 + in.ConsumeIntegral<std::uint8_t>() % 16;
            for (int k = 0; k < n && shucks::test::AutoStep(game); ++k) {
            }
            return {Verdict::Sent, "run of sensible moves"};
        }
    }
}

// SHUCKS_FUZZ_TRACE=1 prints every step of a replayed input.
const bool trace = std::getenv("SHUCKS_FUZZ_TRACE") != nullptr;

void TraceStep(const Game& game, const Step& step, const std::vector<HostEvent>& events) {
    const auto& s = game.State();
    std::fprintf(stderr, "%-26s %s deal %2d hand %d phase %d pair %d dragged %2d |", step.name,
                 step.verdict == Verdict::Blocked ? "blocked" : "sent   ", s.DealCount,
                 s.CardInHand, s.RemovalPhase, s.PairPending, s.DraggedBox);
    for (int b = 0; b < shucks::kBoxCount; ++b) {
        std::fprintf(stderr, " %2d", s.BoxRank[b]);
    }
    std::fprintf(stderr, "\n");
    for (const auto& e : events) {
        std::fprintf(stderr, "    %s\n", shucks::test::Describe(e).c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    shucks::SoundOn = 0;
    const double start = in.ConsumeIntegralInRange<std::uint32_t>(0, 86399999) / 1000.0;
    const double step = in.ConsumeIntegralInRange<std::uint32_t>(0, 9999) / 10000.0;
    SteppingClock clock(start, step);
    shucks::SplitMixSource rng;
    FakeHost host;
    Game game(host, rng, clock);
    if (!shucks::test::CheckInvariants(game).empty()) {
        Fail("a new table breaks its invariants", shucks::test::CheckInvariants(game));
    }
    game.StartUp();
    host.ClearEvents();

    while (in.remaining_bytes() > 0) {
        // The answer to the question this action may raise (at most one:
        // a Yes deals a new first card, which ends no game).
        const bool yes = in.ConsumeIntegral<std::uint8_t>() >= 24;
        host.SetDefaultAnswer(yes ? shucks::msg::Yes : shucks::msg::No);

        const auto before = shucks::test::TakeSnapshot(game);
        const bool endedBefore = game.Ended();
        const Step step = Act(game, in);
        if (trace) {
            TraceStep(game, step, host.Events());
        }
        const auto events = host.TakeEvents();
        auto after = shucks::test::TakeSnapshot(game);

        if (step.verdict == Verdict::Blocked || endedBefore) {
            if (!Same(before, after) || !events.empty()) {
                Fail(std::string("an ignored ") + step.name + " changed the table or called out",
                     shucks::test::Differences(before, after));
            }
            continue;
        }
        bool refused = false;
        bool asked = false;
        for (const auto& e : events) {
            refused = refused || IsRefusal(e);
            asked = asked || IsQuestion(e);
        }
        if (refused && !asked) {
            // A refusal leaves everything as it was, but for the record of
            // the last box tried on the discard pile.
            after.state.DraggedBox = before.state.DraggedBox;
            if (!Same(before, after)) {
                Fail(std::string("a refused ") + step.name + " changed the table",
                     shucks::test::Differences(before, after));
            }
        }
        const auto violations = shucks::test::CheckInvariants(game);
        if (!violations.empty()) {
            Fail(std::string("after a ") + step.name + ":", violations);
        }
        if (host.CallsAfterEnd() != 0 || (game.Ended() != host.ProgramEnded())) {
            Fail("the engine and the host disagree on the end of the program", {});
        }
    }
    return 0;
}
