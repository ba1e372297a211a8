// SPDX-License-Identifier: MIT
#include "table_window.h"

#include <algorithm>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>

#include "cards/card_pictures.h"
#include "drag_overlay.h"
#include "first_window.h"
#include "game/sound_switch.h"
#include "image_control.h"
#include "message_box.h"
#include "sound/cue_player.h"
#include "table_accessibility.h"
#include "windows/bitmap.h"

namespace shucks::ui {

namespace {

// The table is laid out in twips: 15 of them make one logical pixel.
constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}

struct Place {
    int left, top, width, height;  // twips
    QRect Pixels() const { return {Px(left), Px(top), Px(width), Px(height)}; }
};

constexpr Place kImage1{0, 0, 930, 885};
constexpr Place kImage3{8670, -15, 930, 885};
constexpr Place kImage4{-30, 6030, 930, 885};
constexpr Place kImage2{8685, 6030, 930, 885};
constexpr Place kCardback{1020, 540, 1080, 1800};
constexpr Place kCaption{7980, 2340, 1095, 255};
constexpr Place kDiscardDeck{7980, 2580, 1095, 1575};
constexpr Place kDeck{1020, 2820, 1095, 1575};
constexpr Place kBlankCard{1020, 660, 1080, 1575};

constexpr Place BoxPlace(int box) {
    return {2580 + 1320 * (box % 4), 120 + 1680 * (box / 4), 1095, 1575};
}

// Corner pieces by the corner they round off.
enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

const QColor kTableGreen(0, 64, 0);
const QColor kCaptionGreen(0, 128, 0);

// The caption under which the discard pile lies: like a picture, it takes
// clicks and does nothing with them.
class CaptionLabel final : public QLabel {
  public:
    CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

// A key "produces a character" when it has text; Delete's DEL code is no
// character a player types.
bool IsCharacterKey(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && text != QString(QChar(0x7f));
}

}  // namespace

// ---- The icon --------------------------------------------------------------------------------

QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(cards::KingIcon(cards::kIconSize, 1.0));
    icon.addPixmap(cards::KingIcon(cards::kIconSize, 2.0));
    return icon;
}

void SetProgramIconAfterFirstWindow() {
    AfterFirstWindow([] { QApplication::setWindowIcon(ProgramIcon()); });
}

// ---- Hooks -------------------------------------------------------------------------------------

WindowHooks WindowHooks::Real() {
    WindowHooks hooks;
    // The about window's picture is read on a thread of its own while the
    // table is built, and the about window at start-up opens without
    // waiting for it.
    auto ahead = std::make_shared<windows::BitmapAhead>("aboutshu.bmp");
    hooks.about = [ahead](QWidget* parent) { windows::ShowAbout(parent, ahead.get()); };
    hooks.help = [](QWidget* parent) { windows::ShowHelp(parent); };
    auto player = std::make_shared<sound::CuePlayer>();
    // The victory window plays its cues one after another on its own time,
    // and the farewell's OK may be released the instant it is pressed: the
    // device stays open while either window is up. With the sound off no cue
    // comes, and the device is left alone (the menu is out of reach while
    // these windows are up).
    auto holdOpen = [player] {
        return SoundOn == 1 ? player->HoldOpen() : sound::CuePlayer::Hold{};
    };
    hooks.victory = [holdOpen](QWidget* parent, UniformSource& rng, const windows::CuePlayer& cue) {
        const sound::CuePlayer::Hold open = holdOpen();
        windows::ShowVictory(parent, rng, cue);
    };
    hooks.farewell = [holdOpen](QWidget* parent, const windows::CuePlayer& cue) {
        const sound::CuePlayer::Hold open = holdOpen();
        windows::ShowFarewell(parent, cue);
    };
    // SDL is loaded and the device opened a first time once the first window
    // has been painted: start-up does not wait for it, and no cue waits for
    // the slow first open.
    AfterFirstWindow([p = std::weak_ptr<sound::CuePlayer>(player)] {
        if (const auto warm = p.lock()) {
            warm->Warm();
        }
    });
    // Every cue follows a press: the drop's release, a click on OK, a key.
    // The device is asked for at the press, and kept open through a drag, so
    // that it is open when the cue comes; with the sound off it stays closed.
    struct ExpectCueOnInput final : QObject {
        std::weak_ptr<sound::CuePlayer> player;
        bool eventFilter(QObject*, QEvent* event) override {
            const QEvent::Type type = event->type();
            const bool expect =
                SoundOn == 1 && (type == QEvent::MouseButtonPress ||
                                 type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
                                 (type == QEvent::MouseMove &&
                                  static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton));
            if (expect) {
                if (const auto p = player.lock()) {
                    p->Expect();
                }
            }
            return false;
        }
    };
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* expect = new ExpectCueOnInput;
        expect->setParent(app);
        expect->player = player;
        app->installEventFilter(expect);
    }
    hooks.startCue = [player](std::string_view file) -> std::function<void()> {
        auto playing = std::make_shared<sound::CuePlayer::Playing>(player->Start(file));
        return [playing] { playing->Wait(); };
    };
    hooks.quit = [] { QCoreApplication::exit(0); };
    return hooks;
}

// ---- The table ---------------------------------------------------------------------------------

TableArea::TableArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("table"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kTableGreen);
    setPalette(p);
}

void TableArea::mousePressEvent(QMouseEvent* event) {
    event->accept();
    click_.Press(event);
}

void TableArea::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (click_.Release(event, rect())) {
        emit clicked();
    }
}

// The second press of a double click is no second click on the table: a
// double click pauses or resumes once, as a single click does.
void TableArea::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

// ---- The window --------------------------------------------------------------------------------

TableWindow::TableWindow(WindowHooks hooks, QWidget* parent)
    : QMainWindow(parent), hooks_(std::move(hooks)), game_(std::make_unique<Game>(*this)) {
    Build();
}

TableWindow::TableWindow(UniformSource& rng, Clock& clock, WindowHooks hooks, QWidget* parent)
    : QMainWindow(parent),
      hooks_(std::move(hooks)),
      game_(std::make_unique<Game>(*this, rng, clock)) {
    Build();
}

TableWindow::~TableWindow() {
    FinishCue();
    if (cursorOverridden_) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void TableWindow::Build() {
    setObjectName(QStringLiteral("shucks"));
    setWindowTitle(QStringLiteral("Shucks Solitaire"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::NoFocus);

    table_ = new TableArea(this);
    setCentralWidget(table_);
    BuildControls();
    overlay_ = new DragOverlay(this);
    overlay_->setGeometry(rect());
    Sync();

    connect(table_, &TableArea::clicked, this,
            [this] { Input([this] { game_->BackgroundClick(); }); });
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [this] { onScreen_.reset(); });
}

void TableWindow::BuildControls() {
    // Later controls are drawn over earlier ones, so they are made in this order.
    auto corner = [this](const char* name, const Place& place, int which) {
        auto* image = new ImageControl(QString::fromLatin1(name), place.Pixels(), table_);
        image->SetFixedPicture([which](qreal dpr) { return cards::CornerPicture(which, dpr); },
                               QSize(cards::kCornerWidth, cards::kCornerHeight));
        return image;
    };
    corner("Image4", kImage4, kBottomLeft);
    corner("Image3", kImage3, kTopRight);
    corner("Image2", kImage2, kBottomRight);
    corner("Image1", kImage1, kTopLeft);

    auto cardback = [this](int n) {
        cardbacks_[static_cast<std::size_t>(n)] =
            new ImageControl(QStringLiteral("cardback"), kCardback.Pixels(), table_, n);
    };
    for (int n = 0; n < kPileCount - 1; ++n) {
        cardback(n);
    }

    discardLabel_ = new CaptionLabel(QStringLiteral("Discard Pile"), table_);
    discardLabel_->setObjectName(QStringLiteral("discard"));
    discardLabel_->setGeometry(kCaption.Pixels());
    discardLabel_->setAlignment(Qt::AlignCenter);
    discardLabel_->setAutoFillBackground(true);
    {
        QPalette p = discardLabel_->palette();
        p.setColor(QPalette::Window, kCaptionGreen);
        p.setColor(QPalette::WindowText, Qt::black);
        discardLabel_->setPalette(p);
        QFont f = discardLabel_->font();
        f.setPixelSize(11);
        discardLabel_->setFont(f);
    }

    discardDeck_ = new ImageControl(QStringLiteral("DiscardDeck"), kDiscardDeck.Pixels(), table_);

    auto draggable = [this](ImageControl* control, DragSource source) {
        control->SetDragPolicy([this, source] { return game_->CanDrag(source); });
        connect(control, &ImageControl::dragStarted, this,
                [this, control, source](QPoint at) { BeginDrag(control, source, at); });
        connect(control, &ImageControl::dragMoved, this, &TableWindow::MoveDrag);
        connect(control, &ImageControl::dragReleased, this, &TableWindow::EndDrag);
    };

    deck_ = new ImageControl(QStringLiteral("Deck"), kDeck.Pixels(), table_);
    draggable(deck_, DragSource::deck());

    for (int b = 0; b < kBoxCount; ++b) {
        auto* box = new ImageControl(QStringLiteral("BoardLoc"), BoxPlace(b).Pixels(), table_, b);
        boxes_[static_cast<std::size_t>(b)] = box;
        draggable(box, DragSource::boxAt(b));
        connect(box, &ImageControl::clicked, this, [this, b] {
            if (game_->CanClickBox(b)) {
                Input([this, b] { game_->ClickBox(b); });
            }
        });
    }

    cardback(kPileCount - 1);
    blankCard_ = new ImageControl(QStringLiteral("blankcard"), kBlankCard.Pixels(), table_);
}

void TableWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->installEventFilter(this);

    auto item = [](QMenu* menu, const char* name, int index, const char* caption) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("index", index);
        return action;
    };

    gameMenu_ = bar->addMenu(QStringLiteral("Game"));
    gameMenu_->setObjectName(QStringLiteral("game"));
    gameMenu_->menuAction()->setObjectName(QStringLiteral("game"));
    for (int i = 1; i <= 3; ++i) {
        static constexpr const char* kCaptions[] = {"New Game", "Resume Game", "Exit Game"};
        QAction* action = item(gameMenu_, "gamemenu", i, kCaptions[i - 1]);
        connect(action, &QAction::triggered, this,
                [this, i] { Input([this, i] { game_->GameMenu(static_cast<std::int16_t>(i)); }); });
    }

    aboutAction_ = bar->addAction(QStringLiteral("About"));
    aboutAction_->setObjectName(QStringLiteral("AboutShucks"));
    connect(aboutAction_, &QAction::triggered, this,
            [this] { Input([this] { game_->AboutMenu(); }); });

    helpAction_ = bar->addAction(QStringLiteral("Help"));
    helpAction_->setObjectName(QStringLiteral("shuckshelp"));
    connect(helpAction_, &QAction::triggered, this,
            [this] { Input([this] { game_->HelpMenu(); }); });

    connect(gameMenu_, &QMenu::aboutToHide, this, &TableWindow::KeysToTable,
            Qt::QueuedConnection);

    soundMenu_ = bar->addMenu(QStringLiteral("Sound"));
    soundMenu_->setObjectName(QStringLiteral("sound"));
    soundMenu_->menuAction()->setObjectName(QStringLiteral("sound"));
    for (int i = 1; i <= 2; ++i) {
        static constexpr const char* kCaptions[] = {"On", "Off"};
        QAction* action = item(soundMenu_, "soundon", i, kCaptions[i - 1]);
        connect(action, &QAction::triggered, this, [this, i] {
            Input([this, i] { game_->SoundMenu(static_cast<std::int16_t>(i)); });
        });
    }
    connect(soundMenu_, &QMenu::aboutToHide, this, &TableWindow::KeysToTable,
            Qt::QueuedConnection);
}

// A menu closed with Escape leaves the bar holding the keyboard with its
// title lit (where the style navigates menus by keys), so that the next
// Enter or Space would open the menu again. The table has the keys: they
// pause and resume the game.
void TableWindow::KeysToTable() {
    if (QApplication::activePopupWidget() != nullptr) {
        return;  // a menu of the bar is open: the keys are its own
    }
    // Losing the keyboard, the bar also puts out its lit title. (Setting
    // its active action to none instead would leave it opening menus at
    // the pointer's mere passing.)
    QMenuBar* bar = menuBar();
    if (bar->hasFocus()) {
        bar->clearFocus();
    }
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar() && QApplication::activePopupWidget() == nullptr) {
        switch (event->type()) {
            case QEvent::FocusIn:
                // The bar takes the keyboard after its menu has gone.
                QMetaObject::invokeMethod(this, &TableWindow::KeysToTable, Qt::QueuedConnection);
                break;
            case QEvent::KeyPress:
                // One that came before the bar let go is the table's too.
                KeysToTable();
                keyPressEvent(static_cast<QKeyEvent*>(event));
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TableWindow::setVisible(bool visible) {
    // Set before the window first exists on the screen, not at construction:
    // a window opened over the table before it is shown (the about window)
    // would take the icon over and have it drawn before it can appear.
    if (visible && !iconSet_) {
        iconSet_ = true;
        setWindowIcon(ProgramIcon());
    }
    // The menu bar and the window's size come with the table, not before
    // the about window: making the bar loads the toolkit's picture-format
    // plugins, and the working area is asked of the display server, which
    // would hold that first window back.
    if (visible && gameMenu_ == nullptr) {
        BuildMenus();
        Sync();
        // Without a window manager nothing maximizes the window, so it is
        // also given the whole working area of its screen.
        if (QScreen* s = screen()) {
            setGeometry(s->availableGeometry());
        }
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    QMainWindow::setVisible(visible);
}

void TableWindow::StartUp() {
    Run([this] { game_->StartUp(); });
}

void TableWindow::Sync() {
    const TableControls& c = game_->Controls();
    for (int b = 0; b < kBoxCount; ++b) {
        boxes_[static_cast<std::size_t>(b)]->Apply(c.BoardLoc[static_cast<std::size_t>(b)]);
    }
    for (int n = 0; n < kPileCount; ++n) {
        cardbacks_[static_cast<std::size_t>(n)]->Apply(c.cardback[static_cast<std::size_t>(n)]);
    }
    deck_->Apply(c.Deck);
    discardDeck_->Apply(c.DiscardDeck);
    blankCard_->Apply(c.blankcard);
    UpdateTableAccessibility(table_, *game_);

    if (gameMenu_ == nullptr) {
        return;
    }
    gameMenu_->menuAction()->setEnabled(c.menuEnabled[static_cast<int>(Menu::Game)]);
    aboutAction_->setEnabled(c.menuEnabled[static_cast<int>(Menu::About)]);
    helpAction_->setEnabled(c.menuEnabled[static_cast<int>(Menu::Help)]);
    soundMenu_->menuAction()->setEnabled(c.menuEnabled[static_cast<int>(Menu::Sound)]);
}

// Only the game ends the program. A close from outside (the window manager,
// a log-out) takes the game's own way out, through the farewell window.
void TableWindow::closeEvent(QCloseEvent* event) {
    if (game_->Ended()) {
        event->accept();
        return;
    }
    event->ignore();
    // A log-out can ask twice, or ask while the farewell is up: one goodbye.
    if (leaving_) {
        return;
    }
    leaving_ = true;
    QMetaObject::invokeMethod(
        this, [this] { Run([this] { game_->CloseRequested(); }); }, Qt::QueuedConnection);
}

void TableWindow::Run(const std::function<void()>& call) {
    call();
    FinishCue();
    Sync();
}

void TableWindow::Input(std::function<void()> call) {
    // A key during a drag, or between its release and its drop, waits
    // behind the drop, so that it cannot pause the game first and have the
    // drop refused.
    if (dragged_ != nullptr || settling_) {
        waiting_.push_back(std::move(call));
        return;
    }
    Run(call);
}

void TableWindow::BeginDrag(ImageControl* control, DragSource source, QPoint at) {
    if (dragged_ != nullptr && dragged_ != control) {
        dragged_->CancelDrag();
    }
    dragged_ = control;
    dragSource_ = source;
    overlay_->Show(cards::PictureFor(control->DragIcon(), devicePixelRatioF()), at);
}

void TableWindow::MoveDrag(QPoint at) {
    if (dragged_ != nullptr) {
        overlay_->MoveTo(at);
    }
}

void TableWindow::EndDrag(QPoint at) {
    if (dragged_ == nullptr) {
        return;
    }
    dragged_ = nullptr;
    overlay_->Clear();
    Settle(DropAt(at, dragSource_));
}

void TableWindow::CancelDrag() {
    if (dragged_ == nullptr) {
        return;
    }
    dragged_->CancelDrag();
    dragged_ = nullptr;
    overlay_->Clear();
    Settle({});
}

std::function<void()> TableWindow::DropAt(QPoint at, DragSource source) const {
    // Let go outside the window, the card goes nowhere, as if never dragged.
    if (!rect().contains(at)) {
        return {};
    }
    // The drag layer takes no mouse input, so this is what lies beneath it.
    const QWidget* hit = childAt(at);
    if (hit == table_) {
        return [this, source] { game_->DropOnTable(source); };
    }
    if (hit == discardDeck_) {
        return [this, source] { game_->DropOnDiscard(source); };
    }
    for (int b = 0; b < kBoxCount; ++b) {
        if (hit == boxes_[static_cast<std::size_t>(b)]) {
            return [this, b, source] { game_->DropOnBox(b, source); };
        }
    }
    // The pile, the current card, the caption, the corners, the menu bar:
    // a drop there does nothing.
    return {};
}

void TableWindow::Settle(std::function<void()> drop) {
    settling_ = true;
    // The drop may open a modal message box; it does so from the event loop,
    // not inside the mouse handler that is still delivering the release.
    QMetaObject::invokeMethod(
        this,
        [this, drop = std::move(drop)] {
            if (drop) {
                Run(drop);
            }
            settling_ = false;
            std::vector<std::function<void()>> pending;
            pending.swap(waiting_);
            for (auto& call : pending) {
                Input(std::move(call));
            }
        },
        Qt::QueuedConnection);
}

void TableWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    overlay_->setGeometry(rect());
}

// Another window taking the pointer and the keyboard (a window manager's
// switcher, say) can leave a drag without its release: it ends there, with
// no drop.
void TableWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        CancelDrag();
    }
    QMainWindow::changeEvent(event);
}

windows::CuePlayer TableWindow::CueThroughSwitch() {
    // A window's cue is heard to its end before the window goes on.
    return [this](std::string_view file) {
        shucks::PlayCue(*this, file);
        FinishCue();
    };
}

void TableWindow::keyPressEvent(QKeyEvent* event) {
    // Escape takes back a drag, as it does everywhere; the card stays where it was.
    if (dragged_ != nullptr && event->key() == Qt::Key_Escape) {
        event->accept();
        CancelDrag();
        return;
    }
    if (IsCharacterKey(*event)) {
        event->accept();
        Input([this] { game_->KeyPress(); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- Host --------------------------------------------------------------------------------------

void TableWindow::ShowStateNow() {
    // A loss repaints the deck and plays its cue straight after; the second
    // whole repaint and round trip would find the screen as the first left it
    // and only hold the cue back.
    if (onScreen_ && *onScreen_ == game_->Controls()) {
        return;
    }
    Sync();
    windows::ShowOnScreenNow();
    onScreen_ = game_->Controls();
}

void TableWindow::PlayCue(std::string_view file) {
    FinishCue();
    // Nothing is painted while a cue plays, so the screen is brought to the
    // state the rules have reached first: the drag icon gone, the refused
    // card back in place, the winning card in its box. Not for the
    // farewell's thanks: the farewell has been on the screen, over the
    // table, since before its OK was clicked, its own event loop has painted
    // whatever changed, and it stays as it is, its OK held down, until the
    // thanks has ended. A whole repaint of both windows and a round trip put
    // the thanks 2 to 6 ms further behind the click on a busy machine (median).
    if (!farewellUp_) {
        ShowStateNow();
    }
    if (hooks_.startCue) {
        // The rules go on meanwhile only as far as their next call here,
        // which waits for the cue first; a box is built before it waits.
        cueEnd_ = hooks_.startCue(file);
    } else if (hooks_.cue) {
        hooks_.cue(file);
    }
}

void TableWindow::FinishCue() {
    if (const std::function<void()> end = std::exchange(cueEnd_, nullptr)) {
        end();
    }
}

std::int16_t TableWindow::ShowMessage(std::string_view text, std::string_view title,
                                      std::int16_t type) {
    if (cueEnd_) {
        // The box of a cue is built as the cue plays (on a busy machine that
        // takes several milliseconds) and appears once it has ended. The
        // table was brought up to date before the cue.
        const std::unique_ptr<QMessageBox> box = BuildMessageBox(this, text, title, type);
        FinishCue();
        Sync();
        windows::PaintPendingNow();
        return AnswerMessageBox(*box, type);
    }
    // The table behind the box shows what the message is about, and shows
    // it before the box is built: building it takes longer than the drop
    // itself (on Wayland, several milliseconds for a new surface), and a
    // refused drag's icon would stay under the pointer meanwhile.
    Sync();
    windows::PaintPendingNow();
    return ShowMessageBox(this, text, title, type);
}

void TableWindow::SetBusyCursor(bool busy) {
    FinishCue();
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        // A busy spell while none of the program's windows is on the screen
        // (the deal before the about window) shows no cursor; setting one
        // would only load the cursor theme before the first window appears.
        const QWindowList windows = QGuiApplication::topLevelWindows();
        if (std::none_of(windows.begin(), windows.end(),
                         [](const QWindow* w) { return w->isVisible(); })) {
            return;
        }
        cursorOverridden_ = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (cursorOverridden_) {
        cursorOverridden_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

// The current card may be hidden by now (the card that filled the board), so
// the whole table is brought up to date, not just that one control.
void TableWindow::RepaintDeck() {
    FinishCue();
    ShowStateNow();
}

void TableWindow::ShowVictory() {
    FinishCue();
    Sync();
    if (hooks_.victory) {
        hooks_.victory(this, game_->Rng(), CueThroughSwitch());
    }
}

void TableWindow::ShowFarewell() {
    FinishCue();
    leaving_ = true;
    Sync();
    if (hooks_.farewell) {
        const QScopedValueRollback<bool> up(farewellUp_, true);
        hooks_.farewell(this, CueThroughSwitch());
    }
}

void TableWindow::ShowAbout() {
    FinishCue();
    Sync();
    if (hooks_.about) {
        hooks_.about(this);
    }
}

void TableWindow::ShowHelp() {
    FinishCue();
    Sync();
    if (hooks_.help) {
        hooks_.help(this);
    }
}

void TableWindow::EndProgram() {
    FinishCue();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->hide();
    }
    if (hooks_.quit) {
        hooks_.quit();
    }
}

}  // namespace shucks::ui
