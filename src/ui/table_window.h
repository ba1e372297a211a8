// SPDX-License-Identifier: MIT
// The card table: the borderless main window with its menu bar and image
// controls. It forwards every event to the game and, after each call, draws
// the controls as the game left them; it is also the game's Host.
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "ui/image_control.h"
#include "windows/windows.h"

class QAction;
class QIcon;
class QLabel;
class QMenu;

namespace shucks::ui {

class DragOverlay;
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
    // Starts a wave file and returns once it is on its way, with what waits
    // for its end. Used in place of `cue` when set, so that the box that
    // follows a cue is built while it plays; nothing of it is shown, and no
    // input is taken, until the cue has ended.
    std::function<std::function<void()>(std::string_view file)> startCue;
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
    // The layer the drag icon is painted on.
    DragOverlay* DragLayer() const { return overlay_; }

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
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Build();
    void BuildControls();
    void BuildMenus();
    // Draws every control and menu entry from the game's controls.
    void Sync();
    // Runs `call` on the game, then redraws.
    void Run(const std::function<void()>& call);
    // Runs the game call of a click, key or menu command; during a drag,
    // after the drop.
    void Input(std::function<void()> call);
    // A drag of `control` (which stands for `source`), from the press to
    // the release; `at` in window coordinates.
    void BeginDrag(ImageControl* control, DragSource source, QPoint at);
    void MoveDrag(QPoint at);
    void EndDrag(QPoint at);
    // Ends the drag under way with no drop.
    void CancelDrag();
    // The game's drop call for a release at `at`; empty where nothing takes drops.
    std::function<void()> DropAt(QPoint at, DragSource source) const;
    // Runs `drop` (if any) and then the input that waited behind the drag,
    // from the event loop.
    void Settle(std::function<void()> drop);
    // Gives the keys back to the table once a menu has closed.
    void KeysToTable();
    windows::CuePlayer CueThroughSwitch();
    // Draws the controls as the game left them and puts every window on the
    // screen as it is now.
    void ShowStateNow();
    // Waits for the cue under way, if any, to end.
    void FinishCue();

    WindowHooks hooks_;
    std::unique_ptr<Game> game_;
    // Waits for the end of the cue under way, when one was started.
    std::function<void()> cueEnd_;

    TableArea* table_ = nullptr;
    DragOverlay* overlay_ = nullptr;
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
    bool iconSet_ = false;
    // Set once the farewell is under way or a close from outside is queued.
    bool leaving_ = false;
    // While the farewell window is up.
    bool farewellUp_ = false;
    // The control being dragged and what it stands for.
    ImageControl* dragged_ = nullptr;
    DragSource dragSource_;
    // From the release until the drop has been handled.
    bool settling_ = false;
    // Input that arrived during a drag, handled after its drop.
    std::vector<std::function<void()>> waiting_;
    // The controls as the screen showed them after the last ShowStateNow,
    // until the event loop next wakes: it may bring an expose, a closed
    // window's remains, a drag icon taken away.
    std::optional<TableControls> onScreen_;
};

// The bare table under the menu bar: its clicks go to the game, and so do
// the drops that land on no control.
class TableArea final : public QWidget {
    Q_OBJECT

  public:
    explicit TableArea(QWidget* parent);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    ClickTracker click_;
};

}  // namespace shucks::ui
