// SPDX-License-Identifier: MIT
// The card table: the borderless main window with its menu bar and image
// controls. It forwards every event to the game and, after each call, draws
// the controls as the game left them; it is also the game's Host.
#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "ui/control_mime.h"
#include "windows/windows.h"

class QAction;
class QIcon;
class QLabel;
class QMenu;

namespace shucks::ui {

class ImageControl;
class TableArea;

// The program's icon, the King, at 100 % and 200 %.
QIcon ProgramIcon();

// Makes ProgramIcon() the application's icon as soon as the first window has
// been put on the screen. Drawing the icon takes the font machinery, which
// would hold that first window back; Qt hands the icon to every window that
// is already open.
void SetProgramIconAfterFirstWindow();

// The windows the table opens and its ways out. Real() gives the program's
// own; tests swap in recorders.
struct WindowHooks {
    std::function<void(QWidget* parent)> about;
    std::function<void(QWidget* parent)> help;
    std::function<void(QWidget* parent, UniformSource& rng, const windows::CuePlayer& cue)> victory;
    std::function<void(QWidget* parent, const windows::CuePlayer& cue)> farewell;
    // Plays a wave file to its end.
    std::function<void(std::string_view file)> cue;
    // Ends the application's event loop.
    std::function<void()> quit;

    static WindowHooks Real();
};

class TableWindow final : public QMainWindow, public Host {
    Q_OBJECT

  public:
    // The game with the system clock and the default generator.
    explicit TableWindow(WindowHooks hooks = WindowHooks::Real(), QWidget* parent = nullptr);
    // The game with the given sources of chance and time (not owned).
    TableWindow(UniformSource& rng, Clock& clock, WindowHooks hooks = WindowHooks::Real(),
                QWidget* parent = nullptr);
    ~TableWindow() override;

    // The window's start-up; call it once, before the window is first shown.
    void StartUp();

    Game& game() { return *game_; }
    const Game& game() const { return *game_; }

    ImageControl* BoardLoc(int box) const { return boxes_[static_cast<std::size_t>(box)]; }
    ImageControl* DeckControl() const { return deck_; }
    ImageControl* DiscardDeck() const { return discardDeck_; }
    ImageControl* BlankCard() const { return blankCard_; }
    ImageControl* CardBack(int n) const { return cardbacks_[static_cast<std::size_t>(n)]; }
    TableArea* Table() const { return table_; }

    // Host
    void PlayCue(std::string_view file) override;
    std::int16_t ShowMessage(std::string_view text, std::string_view title,
                             std::int16_t type) override;
    void SetBusyCursor(bool busy) override;
    void RepaintDeck() override;
    void ShowVictory() override;
    void ShowFarewell() override;
    void ShowAbout() override;
    void ShowHelp() override;
    void EndProgram() override;

    void setVisible(bool visible) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Build();
    void BuildControls();
    void BuildMenus();
    // Draws every control and menu entry from the game's controls.
    void Sync();
    // Runs `call` on the game, then redraws.
    void Run(const std::function<void()>& call);
    // Runs a drop's game call once the toolkit's drag has ended.
    void Deliver(std::function<void()> call);
    // Runs the game call of a click, key or menu command; during a drag of
    // ours, after the drop.
    void Input(std::function<void()> call);
    void StartDrag(ImageControl* control, DragSource source);
    windows::CuePlayer CueThroughSwitch();
    // Draws the controls as the game left them and puts every window on the
    // screen as it is now.
    void ShowStateNow();

    WindowHooks hooks_;
    std::unique_ptr<Game> game_;

    TableArea* table_ = nullptr;
    std::array<ImageControl*, kBoxCount> boxes_{};
    std::array<ImageControl*, kPileCount> cardbacks_{};
    ImageControl* deck_ = nullptr;
    ImageControl* discardDeck_ = nullptr;
    ImageControl* blankCard_ = nullptr;
    QLabel* discardLabel_ = nullptr;

    QMenu* gameMenu_ = nullptr;
    QMenu* soundMenu_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* helpAction_ = nullptr;

    bool busy_ = false;
    bool cursorOverridden_ = false;
    bool dragging_ = false;
    bool iconSet_ = false;
    // Set once the farewell is under way or a close from outside is queued.
    bool leaving_ = false;
    // Drops and input that arrived while a drag of ours was running.
    std::vector<std::function<void()>> afterDrag_;
};

// The bare table under the menu bar: its clicks and the drops that land on no
// control go to the game.
class TableArea final : public QWidget {
    Q_OBJECT

  public:
    explicit TableArea(QWidget* parent);

  signals:
    void clicked();
    void dropped(shucks::DragSource source);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    ClickTracker click_;
};

}  // namespace shucks::ui
