// SPDX-License-Identifier: MIT
// Plays many games in a row through the card table's Qt layer: each move is a
// drag made of mouse events sent through the window (press on the dragged
// control, a move, release over the target), every message box
// is answered by its own button (Yes to play again, No after the last game),
// and the table is checked after every step, both the game and its widgets.
// Shared by the leak soak test and the memory benchmark.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/deck.h"
#include "game/game.h"
#include "game/random.h"
#include "invariants.h"
#include "table.h"
#include "ui/image_control.h"
#include "ui/table_window.h"

namespace shucks::soak {

// Moves the seed on by one at every shuffle, so game n plays deal n.
class SteppingClock final : public Clock {
  public:
    double SecondsSinceMidnight() override {
        const double t = 1000.0 + (static_cast<double>(calls_ % kSeedCount) + 0.5) / kSeedCount;
        ++calls_;
        return t;
    }

  private:
    long calls_ = 0;
};

struct SoakResult {
    int games = 0;   // end-of-game questions answered
    long steps = 0;  // moves delivered
    int wins = 0;
    int otherBoxes = 0;               // message boxes that were no end-of-game question
    int stuck = 0;                    // times the player found no move in a running game
    std::vector<std::string> faults;  // first few broken invariants or widget mismatches
    bool farewell = false;
    bool quit = false;
    bool ended = false;
};

namespace detail {

// Answers each message box as soon as it is on screen, by clicking its button.
class Answerer final : public QObject {
  public:
    Answerer(int games, SoakResult& result) : games_(games), result_(result) {
        qApp->installEventFilter(this);
    }
    ~Answerer() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) {
            return false;
        }
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || box->property("soakAnswered").toBool()) {
            return false;
        }
        box->setProperty("soakAnswered", true);
        QMessageBox::StandardButton which = QMessageBox::Ok;
        if (box->button(QMessageBox::Yes) != nullptr) {
            ++result_.games;
            if (box->windowTitle() == QLatin1String("Unbelievable")) {
                ++result_.wins;
            }
            which = result_.games < games_ ? QMessageBox::Yes : QMessageBox::No;
        } else {
            ++result_.otherBoxes;
        }
        QMetaObject::invokeMethod(
            box, [box, which] { box->button(which)->click(); }, Qt::QueuedConnection);
        return false;
    }

  private:
    int games_;
    SoakResult& result_;
};

inline void Drag(QWidget* from, QWidget* target) {
    QWidget* window = from->window();
    QWindow* handle = window->windowHandle();
    const QPoint start = from->mapTo(window, from->rect().center());
    const QPoint end = target->mapTo(window, target->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
    // The table runs a drop from its event loop.
    QCoreApplication::processEvents();
}

// Whether each widget shows what the game says it shows.
inline void CompareWidgets(const ui::TableWindow& w, std::vector<std::string>& out) {
    const TableControls& c = w.game().Controls();
    auto same = [&](const ui::ImageControl* widget, const Image& image, const std::string& name) {
        if (widget->picture() != image.picture || widget->Shown() != image.shown ||
            widget->ImageEnabled() != image.enabled || widget->Draggable() != image.draggable) {
            out.push_back("widget " + name + " differs from the game's control");
        }
    };
    for (int b = 0; b < kBoxCount; ++b) {
        same(w.BoardLoc(b), c.BoardLoc[static_cast<std::size_t>(b)],
             "BoardLoc(" + std::to_string(b) + ")");
    }
    same(w.DeckControl(), c.Deck, "Deck");
    same(w.DiscardDeck(), c.DiscardDeck, "DiscardDeck");
}

}  // namespace detail

struct SoakOptions {
    int games = 100;
    // Called once after each game has ended, with the number of games so far.
    std::function<void(int games)> afterGame;
    std::size_t maxFaults = 20;
};

// Plays `options.games` games on a shown table, then declines the next one.
// The modal windows it would open and the sounds are replaced by recorders.
inline SoakResult PlayGames(const SoakOptions& options) {
    SoakResult result;
    SteppingClock clock;
    SplitMixSource rng;
    ui::WindowHooks hooks;
    hooks.about = [](QWidget*) {};
    hooks.help = [](QWidget*) {};
    hooks.victory = [](QWidget*, UniformSource&, const windows::CuePlayer&) {};
    hooks.farewell = [&result](QWidget*, const windows::CuePlayer&) { result.farewell = true; };
    hooks.cue = [](std::string_view) {};
    hooks.quit = [&result] { result.quit = true; };
    auto window = std::make_unique<ui::TableWindow>(rng, clock, std::move(hooks));
    detail::Answerer answerer(options.games, result);
    window->StartUp();
    window->show();
    QCoreApplication::processEvents();

    auto check = [&] {
        if (result.faults.size() >= options.maxFaults) {
            return;
        }
        auto faults = test::CheckInvariants(window->game());
        detail::CompareWidgets(*window, faults);
        for (auto& f : faults) {
            if (result.faults.size() < options.maxFaults) {
                result.faults.push_back("step " + std::to_string(result.steps) + ": " + f);
            }
        }
    };
    check();

    // New Game from the menu; every later game starts from the Yes answer.
    for (QAction* a : window->findChildren<QAction*>(QStringLiteral("gamemenu"))) {
        if (a->property("index").toInt() == 1) {
            a->trigger();
        }
    }
    QCoreApplication::processEvents();
    check();

    Game& game = window->game();
    int reported = 0;
    // The player makes only moves the rules allow, so a drop that leaves the
    // game as it was has been turned away by the table: counted as stuck
    // rather than tried again for ever.
    auto snapshot = [&] {
        const GameState& s = game.State();
        return std::make_tuple(result.games, s.DealCount, s.BoxRank, s.PairPending, s.Marked);
    };
    while (!game.Ended()) {
        const auto before = snapshot();
        const GameState& s = game.State();
        if (s.RemovalPhase == 1) {
            const int box = test::RemovalChoice(game);
            if (box < 0) {
                ++result.stuck;
                break;
            }
            detail::Drag(window->BoardLoc(box), window->DiscardDeck());
        } else {
            const int box = s.CardInHand == 1 ? test::PlacementChoice(game) : -1;
            if (box < 0) {
                ++result.stuck;
                break;
            }
            detail::Drag(window->DeckControl(), window->BoardLoc(box));
        }
        ++result.steps;
        check();
        if (!game.Ended() && snapshot() == before) {
            ++result.stuck;
            break;
        }
        if (options.afterGame) {
            for (; reported < result.games; ++reported) {
                options.afterGame(reported + 1);
            }
        }
    }
    result.ended = game.Ended();
    window.reset();
    QCoreApplication::processEvents();
    return result;
}

}  // namespace shucks::soak
