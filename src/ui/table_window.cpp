// SPDX-License-Identifier: MIT
#include "table_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include "cards/card_pictures.h"
#include "control_mime.h"
#include "game/sound_switch.h"
#include "image_control.h"
#include "message_box.h"
#include "sound/cue_player.h"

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
// clicks and drops and does nothing with them.
class CaptionLabel final : public QLabel {
  public:
    CaptionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setAcceptDrops(true);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void dragEnterEvent(QDragEnterEvent* event) override { AcceptIfOurs(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { AcceptIfOurs(event); }
    void dropEvent(QDropEvent* event) override { AcceptIfOurs(event); }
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

namespace {

class IconAfterFirstExpose final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            // Queued, so that the window is painted first.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QApplication::setWindowIcon(ProgramIcon()); },
                Qt::QueuedConnection);
            deleteLater();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

}  // namespace

void SetProgramIconAfterFirstWindow() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new IconAfterFirstExpose(app));
}

// ---- Hooks -------------------------------------------------------------------------------------

WindowHooks WindowHooks::Real() {
    WindowHooks hooks;
    hooks.about = [](QWidget* parent) { windows::ShowAbout(parent); };
    hooks.help = [](QWidget* parent) { windows::ShowHelp(parent); };
    hooks.victory = [](QWidget* parent, UniformSource& rng, const windows::CuePlayer& cue) {
        windows::ShowVictory(parent, rng, cue);
    };
    hooks.farewell = [](QWidget* parent, const windows::CuePlayer& cue) {
        windows::ShowFarewell(parent, cue);
    };
    // The audio device is opened once the first window has been painted:
    // start-up does not wait for it, and neither does the first cue.
    auto player = std::make_shared<sound::CuePlayer>();
    struct WarmAfterFirstExpose final : QObject {
        std::weak_ptr<sound::CuePlayer> player;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Expose && watched->isWindowType() &&
                static_cast<QWindow*>(watched)->isExposed()) {
                QCoreApplication::instance()->removeEventFilter(this);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [p = player] {
                        if (const auto warm = p.lock()) {
                            warm->Warm();
                        }
                    },
                    Qt::QueuedConnection);
                deleteLater();
            }
            return false;
        }
    };
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* warm = new WarmAfterFirstExpose;
        warm->setParent(app);
        warm->player = player;
        app->installEventFilter(warm);
    }
    hooks.cue = [player](std::string_view file) { player->Play(file); };
    hooks.quit = [] { QCoreApplication::exit(0); };
    return hooks;
}

// ---- The table ---------------------------------------------------------------------------------

TableArea::TableArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("table"));
    setAcceptDrops(true);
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

void TableArea::dragEnterEvent(QDragEnterEvent* event) {
    AcceptIfOurs(event);
}

void TableArea::dragMoveEvent(QDragMoveEvent* event) {
    AcceptIfOurs(event);
}

void TableArea::dropEvent(QDropEvent* event) {
    if (const auto source = AcceptIfOurs(event)) {
        emit dropped(*source);
    }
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
    Sync();

    connect(table_, &TableArea::clicked, this,
            [this] { Input([this] { game_->BackgroundClick(); }); });
    connect(table_, &TableArea::dropped, this,
            [this](DragSource source) { Deliver([this, source] { game_->DropOnTable(source); }); });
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
    discardDeck_->SetDropHandling(true);
    connect(discardDeck_, &ImageControl::dropped, this, [this](DragSource source) {
        Deliver([this, source] { game_->DropOnDiscard(source); });
    });

    deck_ = new ImageControl(QStringLiteral("Deck"), kDeck.Pixels(), table_);
    deck_->SetDragPolicy([this] { return game_->CanDrag(DragSource::deck()); });
    connect(deck_, &ImageControl::dragRequested, this,
            [this] { StartDrag(deck_, DragSource::deck()); });

    for (int b = 0; b < kBoxCount; ++b) {
        auto* box = new ImageControl(QStringLiteral("BoardLoc"), BoxPlace(b).Pixels(), table_, b);
        boxes_[static_cast<std::size_t>(b)] = box;
        box->SetDropHandling(true);
        box->SetDragPolicy([this, b] { return game_->CanDrag(DragSource::boxAt(b)); });
        connect(box, &ImageControl::dragRequested, this,
                [this, box, b] { StartDrag(box, DragSource::boxAt(b)); });
        connect(box, &ImageControl::clicked, this, [this, b] {
            if (game_->CanClickBox(b)) {
                Input([this, b] { game_->ClickBox(b); });
            }
        });
        connect(box, &ImageControl::dropped, this, [this, b](DragSource source) {
            Deliver([this, b, source] { game_->DropOnBox(b, source); });
        });
    }

    cardback(kPileCount - 1);
    blankCard_ = new ImageControl(QStringLiteral("blankcard"), kBlankCard.Pixels(), table_);
}

void TableWindow::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setNativeMenuBar(false);
    bar->setFocusPolicy(Qt::NoFocus);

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
    Sync();
}

void TableWindow::Input(std::function<void()> call) {
    // Between the drop and the end of the toolkit's drag a key can arrive;
    // it waits behind the drop, so that it cannot pause the game first and
    // have the drop refused.
    if (dragging_) {
        afterDrag_.push_back(std::move(call));
        return;
    }
    Run(call);
}

void TableWindow::Deliver(std::function<void()> call) {
    if (dragging_) {
        afterDrag_.push_back(std::move(call));
        return;
    }
    // Even a drop that did not come from our own drag (a test's, another
    // program's) is handled from the event loop, never inside the drop event.
    QMetaObject::invokeMethod(
        this, [this, call = std::move(call)] { Run(call); }, Qt::QueuedConnection);
}

void TableWindow::StartDrag(ImageControl* control, DragSource source) {
    dragging_ = true;
    control->RunDrag(EncodeControl(source));
    dragging_ = false;
    // The drop, and any input that came after it, are handled now, in that
    // order, before the event loop takes anything later.
    std::vector<std::function<void()>> pending;
    pending.swap(afterDrag_);
    for (auto& call : pending) {
        Run(call);
    }
}

windows::CuePlayer TableWindow::CueThroughSwitch() {
    return [this](std::string_view file) { shucks::PlayCue(*this, file); };
}

void TableWindow::keyPressEvent(QKeyEvent* event) {
    if (IsCharacterKey(*event)) {
        event->accept();
        Input([this] { game_->KeyPress(); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- Host --------------------------------------------------------------------------------------

void TableWindow::ShowStateNow() {
    Sync();
    windows::ShowOnScreenNow();
}

void TableWindow::PlayCue(std::string_view file) {
    // Nothing is painted while a cue plays, so the screen is brought to the
    // state the rules have reached first: the drag icon gone, the refused
    // card back in place, the winning card in its box.
    ShowStateNow();
    if (hooks_.cue) {
        hooks_.cue(file);
    }
}

std::int16_t TableWindow::ShowMessage(std::string_view text, std::string_view title,
                                      std::int16_t type) {
    // The table behind the box shows what the message is about.
    Sync();
    return ShowMessageBox(this, text, title, type);
}

void TableWindow::SetBusyCursor(bool busy) {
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
    ShowStateNow();
}

void TableWindow::ShowVictory() {
    Sync();
    if (hooks_.victory) {
        hooks_.victory(this, game_->Rng(), CueThroughSwitch());
    }
}

void TableWindow::ShowFarewell() {
    leaving_ = true;
    Sync();
    if (hooks_.farewell) {
        hooks_.farewell(this, CueThroughSwitch());
    }
}

void TableWindow::ShowAbout() {
    Sync();
    if (hooks_.about) {
        hooks_.about(this);
    }
}

void TableWindow::ShowHelp() {
    Sync();
    if (hooks_.help) {
        hooks_.help(this);
    }
}

void TableWindow::EndProgram() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->hide();
    }
    if (hooks_.quit) {
        hooks_.quit();
    }
}

}  // namespace shucks::ui
