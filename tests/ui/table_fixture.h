// SPDX-License-Identifier: MIT
// Shared by the table's tests: recorders for the windows the table opens, an
// answerer for its modal boxes, drags made of mouse events sent through the
// window as the platform sends them, and fixed deals replayed through the
// real shuffle.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/deck.h"
#include "game/random.h"
#include "ui/image_control.h"
#include "ui/table_window.h"

namespace shucks::ui::test {

// What the table asked of the world outside it, in order.
struct Record {
    std::vector<std::string> events;  // "about", "help", "victory", "farewell", "quit"
    std::vector<std::string> cues;
    // Whether the main window was visible when the about window opened.
    std::vector<bool> mainVisibleAtAbout;
    // Played by the farewell recorder through the cue callback it is given.
    bool farewellPlaysThanks = true;
    // Runs inside each cue, while the program is blocked in it as it is
    // while a real cue plays.
    std::function<void(std::string_view file)> duringCue;
    // Runs inside the farewell window, while it is open.
    std::function<void()> duringFarewell;
    // Runs in the farewell window once its cue has returned.
    std::function<void()> afterFarewellCue;

    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
};

inline WindowHooks Recorders(const std::shared_ptr<Record>& record) {
    WindowHooks hooks;
    hooks.about = [record](QWidget* parent) {
        record->events.push_back("about");
        record->mainVisibleAtAbout.push_back(parent != nullptr && parent->isVisible());
    };
    hooks.help = [record](QWidget*) { record->events.push_back("help"); };
    hooks.victory = [record](QWidget*, UniformSource&, const windows::CuePlayer&) {
        record->events.push_back("victory");
    };
    hooks.farewell = [record](QWidget*, const windows::CuePlayer& cue) {
        record->events.push_back("farewell");
        if (record->duringFarewell) {
            record->duringFarewell();
        }
        if (record->farewellPlaysThanks) {
            cue("Thankyou.wav");
            if (record->afterFarewellCue) {
                record->afterFarewellCue();
            }
        }
    };
    hooks.cue = [record](std::string_view file) {
        record->cues.emplace_back(file);
        if (record->duringCue) {
            record->duringCue(file);
        }
    };
    hooks.quit = [record] { record->events.push_back("quit"); };
    return hooks;
}

// One modal box as the player saw it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool isMessageBox = false;
    // Whether the window it belongs to was on screen meanwhile.
    bool parentVisible = false;
};

// Answers every modal widget that comes up while it runs: message boxes by the
// next queued action, other modal windows by their OK button.
class ModalAnswerer {
  public:
    using Action = std::function<void(QMessageBox*)>;

    ModalAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    static Action Click(QMessageBox::StandardButton which) {
        return [which](QMessageBox* box) { box->button(which)->click(); };
    }

    void Queue(Action action) { actions_.push_back(std::move(action)); }
    void Queue(QMessageBox::StandardButton which) { Queue(Click(which)); }
    // Runs at each box before its answer, while it is on screen.
    void OnEachBox(std::function<void(QMessageBox*)> look) { look_ = std::move(look); }

    const std::vector<SeenBox>& Seen() const { return seen_; }
    int Unexpected() const { return unexpected_; }
    int Pending() const { return static_cast<int>(actions_.size()); }
    void Clear() {
        seen_.clear();
        unexpected_ = 0;
    }

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal->property("answered").toBool()) {
            return;
        }
        modal->setProperty("answered", true);
        SeenBox seen;
        seen.title = modal->windowTitle();
        seen.parentVisible = modal->parentWidget() != nullptr && modal->parentWidget()->isVisible();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.isMessageBox = true;
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            if (box->defaultButton() != nullptr) {
                seen.defaultButton = box->standardButton(box->defaultButton());
            }
            seen_.push_back(seen);
            if (look_) {
                look_(box);
            }
            if (actions_.empty()) {
                // Never leave a test hanging on a box nobody expected.
                ++unexpected_;
                QAbstractButton* out = box->button(QMessageBox::Ok);
                if (out == nullptr) {
                    out = box->button(QMessageBox::No);
                }
                if (out != nullptr) {
                    out->click();
                }
                return;
            }
            Action action = std::move(actions_.front());
            actions_.pop_front();
            action(box);
            return;
        }
        seen_.push_back(seen);
        const auto buttons = modal->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            if (b->text().remove('&') == QLatin1String("OK")) {
                b->click();
                return;
            }
        }
        ++unexpected_;
        modal->close();
    }

    QTimer timer_;
    std::deque<Action> actions_;
    std::function<void(QMessageBox*)> look_;
    std::vector<SeenBox> seen_;
    int unexpected_ = 0;
};

// The left button pressed on the middle of `from`, the pointer carried in a
// few steps to `end` (in the coordinates of `from`'s window, outside it if
// need be) and let go there; then the table's queued handling runs.
inline void DragToPoint(QWidget* from, QPoint end) {
    QWidget* window = from->window();
    QWindow* handle = window->windowHandle();
    const QPoint start = from->mapTo(window, from->rect().center());
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 3; ++step) {
        QTest::mouseMove(handle, start + (end - start) * step / 3);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// A drag from `from` let go over `to`, at `at` in `to` (its middle by default).
inline void DragOnto(QWidget* from, QWidget* to, QPoint at = {-1, -1}) {
    if (at.x() < 0) {
        at = to->rect().center();
    }
    DragToPoint(from, to->mapTo(from->window(), at));
}

constexpr std::int16_t CardId(int suit, int rank) {
    return static_cast<std::int16_t>(suit * 13 + rank);
}

using Deal = std::array<std::int16_t, kDeckSize>;

// `first` in that order, then every other card by rising id.
inline Deal DealStartingWith(const std::vector<std::int16_t>& first) {
    Deal deal{};
    std::size_t n = 0;
    for (const auto id : first) {
        deal[n++] = id;
    }
    for (std::int16_t id = 1; id <= kDeckSize; ++id) {
        if (std::find(first.begin(), first.end(), id) == first.end()) {
            deal[n++] = id;
        }
    }
    return deal;
}

// A table on a fixed deal, started up, shown, with its outside recorded.
class Table {
  public:
    // With `startedCues` the recorded cues are started and then waited for,
    // as the real ones are; Record::duringCue runs in the wait.
    explicit Table(const Deal& deal, bool startedCues = false) {
        const auto draws = DrawsForDeal(deal);
        rng_ = std::make_unique<ScriptedSource>(std::vector<double>(draws.begin(), draws.end()));
        WindowHooks hooks = Recorders(record_);
        if (startedCues) {
            hooks.startCue = [record = record_](std::string_view file) -> std::function<void()> {
                record->cues.emplace_back(file);
                return [record, name = std::string(file)] {
                    if (record->duringCue) {
                        record->duringCue(name);
                    }
                };
            };
        }
        window_ = std::make_unique<TableWindow>(*rng_, clock_, std::move(hooks));
        window_->StartUp();
        window_->show();
    }

    TableWindow& w() { return *window_; }
    Game& game() { return window_->game(); }
    Record& record() { return *record_; }
    ModalAnswerer& answers() { return answerer_; }

    QAction* Item(const char* name, int index) const {
        const auto actions = window_->findChildren<QAction*>(QString::fromLatin1(name));
        for (QAction* a : actions) {
            if (a->property("index").toInt() == index) {
                return a;
            }
        }
        return nullptr;
    }
    QAction* Entry(const char* name) const {
        const auto actions = window_->menuBar()->actions();
        for (QAction* a : actions) {
            if (a->objectName() == QLatin1String(name)) {
                return a;
            }
        }
        return nullptr;
    }

    void NewGame() { Item("gamemenu", 1)->trigger(); }
    // The dealt card dragged onto `box`; true when it lies there afterwards.
    bool Place(int box) {
        const Picture card = window_->DeckControl()->picture();
        DragOnto(window_->DeckControl(), window_->BoardLoc(box));
        return card.kind == Picture::Kind::Card && window_->BoardLoc(box)->picture() == card &&
               window_->game().State().BoxRank[static_cast<std::size_t>(box)] != 0;
    }
    // The card of `box` dragged onto the discard pile.
    void Discard(int box) { DragOnto(window_->BoardLoc(box), window_->DiscardDeck()); }
    void ClickTable() {
        QTest::mouseClick(window_->Table(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    }
    void Key(Qt::Key key) { QTest::keyClick(window_->windowHandle(), key); }

    bool MenusEnabled(bool enabled) const {
        for (const char* name : {"game", "AboutShucks", "shuckshelp", "sound"}) {
            QAction* a = Entry(name);
            if (a == nullptr || a->isEnabled() != enabled) {
                return false;
            }
        }
        return true;
    }
    bool Running() const {
        return MenusEnabled(false) && window_->DeckControl()->ImageEnabled() &&
               window_->game().CanDrag(DragSource::deck());
    }
    bool Paused() const {
        return MenusEnabled(true) && !window_->DeckControl()->ImageEnabled() &&
               !window_->game().CanDrag(DragSource::deck());
    }

  private:
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
    ModalAnswerer answerer_;
    FixedClock clock_;
    std::unique_ptr<ScriptedSource> rng_;
    std::unique_ptr<TableWindow> window_;
};

}  // namespace shucks::ui::test
