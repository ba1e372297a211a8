// SPDX-License-Identifier: MIT
// The card table driven through its widgets: start-up, the play state,
// the menus, drops, the message boxes and whole games on fixed deals.
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>
#include <chrono>
#include <thread>

#include "cards/card_pictures.h"
#include "game/cues.h"
#include "game/host.h"
#include "game/sound_switch.h"
#include "table_fixture.h"
#include "ui/drag_overlay.h"
#include "ui/message_box.h"

using namespace shucks;
using namespace shucks::ui;
using namespace shucks::ui::test;

Q_DECLARE_METATYPE(Qt::Key)

namespace {

constexpr int kSpades = 0, kDiamonds = 1, kClubs = 2, kHearts = 3;

// Logical pixels from twips, as the table is laid out.
QRect FromTwips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

QPoint BoxTopLeft(int box) {
    return {(2580 + 1320 * (box % 4)) / 15, (120 + 1680 * (box / 4)) / 15};
}

// Numbers first: ace to four of every suit fill the board with nothing to
// remove (no two make ten, no five, no ten).
Deal StuckBoardDeal() {
    std::vector<std::int16_t> first;
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 1; rank <= 4; ++rank) {
            first.push_back(CardId(suit, rank));
        }
    }
    return DealStartingWith(first);
}

// Faces first into their own boxes, then the numbers four at a time into the
// centre, each four clearing away completely: a game that can be won.
Deal WinnableDeal() {
    std::vector<std::int16_t> first;
    for (int rank : {13, 12, 11}) {
        for (int suit = 0; suit < 4; ++suit) {
            first.push_back(CardId(suit, rank));
        }
    }
    for (int suit = 0; suit < 4; ++suit) {
        first.push_back(CardId(suit, 10));
    }
    for (int low = 1; low <= 4; ++low) {
        for (int half : {0, 2}) {
            first.push_back(CardId(kSpades + half, low));
            first.push_back(CardId(kSpades + half, 10 - low));
            first.push_back(CardId(kDiamonds + half, low));
            first.push_back(CardId(kDiamonds + half, 10 - low));
        }
    }
    for (int suit = 0; suit < 4; ++suit) {
        first.push_back(CardId(suit, 5));
    }
    return DealStartingWith(first);
}

// The box a dealt card goes to under the plan of WinnableDeal / a free box.
int FreeBoxFor(const Game& game, int rank) {
    const auto& ranks = game.State().BoxRank;
    if (const auto boxes = RoleBoxes(rank)) {
        for (const auto b : *boxes) {
            if (ranks[b] == 0) {
                return b;
            }
        }
        return -1;
    }
    for (int b : {5, 6, 9, 10, 0, 3, 12, 15, 1, 2, 13, 14, 4, 7, 8, 11}) {
        if (ranks[b] == 0) {
            return b;
        }
    }
    return -1;
}

// Takes one removable single ten or pair off the board through the discard
// pile; false when the board offers none or the drops changed nothing.
bool RemoveOne(Table& t) {
    const auto before = t.game().State().BoxRank;
    const auto& ranks = before;
    auto changed = [&] { return t.game().State().BoxRank != before; };
    for (int b = 0; b < kBoxCount; ++b) {
        if (ranks[b] == 10) {
            t.Discard(b);
            return changed();
        }
    }
    for (int a = 0; a < kBoxCount; ++a) {
        for (int b = a + 1; b < kBoxCount; ++b) {
            if (ranks[a] >= 1 && ranks[a] <= 9 && ranks[a] + ranks[b] == 10) {
                t.Discard(a);
                t.Discard(b);
                return changed();
            }
        }
    }
    return false;
}

// What the window has put on the screen so far (its backing store), not a
// fresh drawing of the widgets.
QImage OnScreen(QWidget& window) {
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the screen shows `control`'s own picture, inside its frame when it
// has one (the controls checked with it are not stretched).
bool ShowsItsPicture(const QImage& screen, const ImageControl* control, QWidget& window) {
    const QImage picture = control->CurrentPixmap().toImage().convertToFormat(QImage::Format_RGB32);
    const int frame = control->Border() ? 1 : 0;
    const QPoint at = control->mapTo(&window, QPoint(frame, frame));
    return !picture.isNull() && screen.copy(QRect(at, picture.size())) == picture;
}

// The region of every paint `widget` receives.
class PaintRecorder final : public QObject {
  public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

bool AllBoxesBlank(TableWindow& w) {
    for (int b = 0; b < kBoxCount; ++b) {
        if (w.BoardLoc(b)->picture() != Picture::blank() || !w.BoardLoc(b)->Shown()) {
            return false;
        }
    }
    return true;
}

}  // namespace

class TableWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { QVERIFY(QGuiApplication::overrideCursor() == nullptr); }

    // ---- The window and its controls ---------------------------------------------------------

    void windowSettings() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.objectName(), QStringLiteral("shucks"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Shucks Solitaire"));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w.windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(w.geometry(), w.screen()->availableGeometry());
        QVERIFY(!w.windowIcon().isNull());

        // The table lies right under the menu bar and fills the rest.
        QCOMPARE(w.centralWidget(), static_cast<QWidget*>(w.Table()));
        QCOMPARE(w.Table()->geometry().top(), w.menuBar()->geometry().bottom() + 1);
        QCOMPARE(w.Table()->width(), w.width());
        const QImage shot = w.Table()->grab().toImage();
        QCOMPARE(shot.pixelColor(20, 300), QColor(0, 64, 0));

        // Nothing can take the keyboard focus away from the window.
        for (QWidget* child : w.findChildren<QWidget*>()) {
            if (!child->isWindow()) {
                QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
            }
        }

        auto* caption = w.findChild<QLabel*>(QStringLiteral("discard"));
        QVERIFY(caption != nullptr);
        QCOMPARE(caption->text(), QStringLiteral("Discard Pile"));
        QCOMPARE(caption->geometry(), FromTwips(7980, 2340, 1095, 255));
        QCOMPARE(caption->palette().color(QPalette::Window), QColor(0, 128, 0));
        QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(Qt::black));
    }

    void programIconArrivesWithTheFirstWindow() {
        QVERIFY(QApplication::windowIcon().isNull());
        SetProgramIconAfterFirstWindow();
        QDialog first;
        first.resize(100, 100);
        QCoreApplication::processEvents();
        QVERIFY(QApplication::windowIcon().isNull());  // nothing on the screen yet
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QTRY_VERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), 2);
        // The window that was already open hands it on to the windowing system.
        QVERIFY(!first.windowHandle()->icon().isNull());
        QApplication::setWindowIcon(QIcon());
    }

    void controlsInDrawingOrder() {
        Table t(StuckBoardDeal());
        QStringList order;
        for (QObject* child : t.w().Table()->children()) {
            if (!child->isWidgetType()) {
                continue;
            }
            QString name = child->objectName();
            if (child->property("index").isValid()) {
                name += QString::number(child->property("index").toInt());
            }
            order << name;
        }
        QStringList expected{"Image4", "Image3", "Image2", "Image1"};
        for (int n = 0; n <= 8; ++n) {
            expected << QStringLiteral("cardback%1").arg(n);
        }
        expected << "discard"
                 << "DiscardDeck"
                 << "Deck";
        for (int b = 0; b < kBoxCount; ++b) {
            expected << QStringLiteral("BoardLoc%1").arg(b);
        }
        expected << "cardback9"
                 << "blankcard";
        QCOMPARE(order, expected);
    }

    void controlPlaces() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        struct Expect {
            const char* name;
            QRect rect;
        };
        const Expect corners[] = {
            {"Image1", FromTwips(0, 0, 930, 885)},
            {"Image3", FromTwips(8670, -15, 930, 885)},
            {"Image4", FromTwips(-30, 6030, 930, 885)},
            {"Image2", FromTwips(8685, 6030, 930, 885)},
        };
        for (const auto& e : corners) {
            auto* image = w.Table()->findChild<ImageControl*>(QString::fromLatin1(e.name));
            QVERIFY2(image != nullptr, e.name);
            QCOMPARE(image->geometry(), e.rect);
            QVERIFY(image->Shown());
            QVERIFY(image->HasPicture());
        }
        // With stretching off, a box, a pile picture and the discard pile take
        // the size of their pictures (plus the frame where there is one).
        for (int b = 0; b < kBoxCount; ++b) {
            QCOMPARE(w.BoardLoc(b)->geometry(), QRect(BoxTopLeft(b), QSize(74, 102)));
        }
        QCOMPARE(w.CardBack(0)->geometry(), FromTwips(1020, 540, 1080, 1800));
        QCOMPARE(w.DiscardDeck()->geometry(), QRect(532, 172, 72, 100));
        // No picture yet: the current card is its empty frame at its own size.
        QCOMPARE(w.DeckControl()->geometry(), FromTwips(1020, 2820, 1095, 1575));
        QCOMPARE(w.BlankCard()->DesignGeometry(), FromTwips(1020, 660, 1080, 1575));

        // The board keeps its place whatever the window's size.
        w.resize(1000, 900);
        QCoreApplication::processEvents();
        QCOMPARE(w.BoardLoc(15)->pos(), BoxTopLeft(15));
        QCOMPARE(w.findChild<ImageControl*>(QStringLiteral("Image2"))->pos(), QPoint(579, 402));
    }

    void settingsWhenCreated() {
        auto record = std::make_shared<Record>();
        TableWindow w(Recorders(record));
        QVERIFY(record->events.empty());
        // The menu bar comes with the table, so that making it does not hold
        // the about window back; until then it does not exist.
        QVERIFY(w.findChild<QMenuBar*>() == nullptr);
        w.show();
        QVERIFY(record->events.empty());
        for (const char* name : {"game", "AboutShucks", "shuckshelp", "sound"}) {
            bool found = false;
            for (QAction* a : w.menuBar()->actions()) {
                if (a->objectName() == QLatin1String(name)) {
                    found = true;
                    QVERIFY2(!a->isEnabled(), name);
                }
            }
            QVERIFY2(found, name);
        }
        for (int b = 0; b < kBoxCount; ++b) {
            QVERIFY(!w.BoardLoc(b)->HasPicture());
            QVERIFY(w.BoardLoc(b)->Shown());
            QVERIFY(w.BoardLoc(b)->Border());
            QVERIFY(w.BoardLoc(b)->Draggable());
            QCOMPARE(w.BoardLoc(b)->Stretch(), b != 0);
            QCOMPARE(w.BoardLoc(b)->geometry(), QRect(BoxTopLeft(b), QSize(73, 105)));
        }
        for (int n = 0; n < kPileCount; ++n) {
            QVERIFY(!w.CardBack(n)->Shown());
        }
        QVERIFY(!w.DiscardDeck()->HasPicture());
        QCOMPARE(w.DiscardDeck()->geometry(), FromTwips(7980, 2580, 1095, 1575));
        QVERIFY(!w.DeckControl()->HasPicture());
        QVERIFY(w.DeckControl()->Draggable());
        QCOMPARE(w.DeckControl()->DragIcon(), Picture::icon());
        QVERIFY(!w.BlankCard()->Shown());
        QVERIFY(w.BlankCard()->Stretch());
        // Nothing to drag yet: the current card holds no card.
        QVERIFY(!w.game().CanDrag(DragSource::deck()));
    }

    void startUpState() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        // The about window came first, on its own.
        QCOMPARE(t.record().events, (std::vector<std::string>{"about"}));
        QCOMPARE(t.record().mainVisibleAtAbout, std::vector<bool>{false});
        QCOMPARE(SoundOn, std::int16_t{1});
        QVERIFY(t.MenusEnabled(true));
        QCOMPARE(t.game().State().GameInProgress, std::int16_t{0});

        for (int n = 0; n < kPileCount; ++n) {
            QCOMPARE(w.CardBack(n)->Shown(), n == 0);
            QCOMPARE(w.CardBack(n)->picture(), Picture::pile(static_cast<std::int16_t>(n)));
        }
        QVERIFY(AllBoxesBlank(w));
        for (int b = 0; b < kBoxCount; ++b) {
            QVERIFY(!w.BoardLoc(b)->Stretch());
            QVERIFY(!w.BoardLoc(b)->Draggable());
            QVERIFY(w.BoardLoc(b)->Border());
            QCOMPARE(w.BoardLoc(b)->DragIcon(), Picture::icon());
        }
        QCOMPARE(w.DiscardDeck()->picture(), Picture::blank());
        QVERIFY(!w.DiscardDeck()->Border());
        QVERIFY(w.DeckControl()->Shown());
        QVERIFY(!w.DeckControl()->HasPicture());
        QVERIFY(w.DeckControl()->Border());
        QVERIFY(!w.DeckControl()->ImageEnabled());
        QVERIFY(!w.BlankCard()->Shown());
        QCOMPARE(w.BlankCard()->picture(), Picture::blank());

        // A blank box is drawn green inside its black frame.
        const QImage box = w.BoardLoc(5)->grab().toImage();
        QCOMPARE(box.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(box.pixelColor(36, 50), QColor(0, 191, 0));

        // Before a game, presses and clicks on the table change nothing.
        t.Key(Qt::Key_A);
        t.ClickTable();
        QVERIFY(t.MenusEnabled(true));
        QVERIFY(!w.DeckControl()->ImageEnabled());
        QCOMPARE(t.game().State().GameInProgress, std::int16_t{0});
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // ---- Running and paused ------------------------------------------------------------------

    void keysToggleThePause_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("letter") << Qt::Key_A << true;
        QTest::newRow("digit") << Qt::Key_7 << true;
        QTest::newRow("space") << Qt::Key_Space << true;
        QTest::newRow("enter") << Qt::Key_Return << true;
        QTest::newRow("escape") << Qt::Key_Escape << true;
        QTest::newRow("backspace") << Qt::Key_Backspace << true;
        QTest::newRow("arrow") << Qt::Key_Left << false;
        QTest::newRow("function key") << Qt::Key_F1 << false;
        QTest::newRow("shift") << Qt::Key_Shift << false;
    }

    void keysToggleThePause() {
        QFETCH(Qt::Key, key);
        QFETCH(bool, toggles);
        Table t(StuckBoardDeal());
        t.NewGame();
        QVERIFY(t.Running());
        const Picture dealt = t.w().DeckControl()->picture();
        QCOMPARE(dealt, Picture::card(CardId(kSpades, 1)));

        t.Key(key);
        QCOMPARE(t.Paused(), toggles);
        QCOMPARE(t.Running(), !toggles);
        // Paused, the dealt card still shows.
        QVERIFY(t.w().DeckControl()->Shown());
        QCOMPARE(t.w().DeckControl()->picture(), dealt);

        t.Key(key);
        QVERIFY(t.Running());
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // A double click arrives as press, release, double click, release (sent
    // here through the window, as the platform sends it); the double click
    // must not count as a second click, which would undo the first.
    void doubleClickOnTheTableTogglesOnce() {
        Table t(StuckBoardDeal());
        t.NewGame();
        const QPoint at = t.w().Table()->mapTo(&t.w(), QPoint(20, 300));
        QTest::mouseDClick(t.w().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(t.Paused());
        QTest::mouseDClick(t.w().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(t.Running());
    }

    // A close from outside (the window manager) is no way around the
    // farewell: the window stays until the game has said goodbye.
    void closeFromOutsideSaysFarewell() {
        Table t(StuckBoardDeal());
        t.NewGame();
        QVERIFY(t.Running());
        QVERIFY(!t.w().close());
        QVERIFY(t.w().isVisible());
        QTRY_COMPARE(t.record().events, (std::vector<std::string>{"about", "farewell", "quit"}));
        QVERIFY(t.game().Ended());
        QVERIFY(!t.w().isVisible());
    }

    void clicksToggleOnlyOnTheBareTable() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        t.ClickTable();
        QVERIFY(t.Paused());
        t.ClickTable();
        QVERIFY(t.Running());

        // Clicks on pictures and the caption never reach the table.
        QList<QWidget*> quiet{w.CardBack(0), w.findChild<QLabel*>(QStringLiteral("discard")),
                              w.DiscardDeck()};
        for (const char* corner : {"Image1", "Image2", "Image3", "Image4"}) {
            quiet << w.findChild<ImageControl*>(QString::fromLatin1(corner));
        }
        for (QWidget* widget : quiet) {
            QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
            QVERIFY2(t.Running(), qPrintable(widget->objectName()));
        }
        // Nor does a click on a box during the deal.
        QTest::mouseClick(w.BoardLoc(6), Qt::LeftButton);
        QVERIFY(t.Running());
        QVERIFY(AllBoxesBlank(w));
        // A right click is no click.
        QTest::mouseClick(w.Table(), Qt::RightButton, Qt::NoModifier, QPoint(20, 300));
        QVERIFY(t.Running());
    }

    void pressOnTheDealtCardStartsADrag() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        QSignalSpy drags(w.DeckControl(), &ImageControl::dragStarted);
        QSignalSpy clicks(w.DeckControl(), &ImageControl::clicked);

        // Not started and paused: the card is locked.
        QTest::mouseClick(w.DeckControl(), Qt::LeftButton);
        t.NewGame();
        t.Key(Qt::Key_P);
        QTest::mouseClick(w.DeckControl(), Qt::LeftButton);
        QCOMPARE(drags.count(), 0);
        QVERIFY(t.Paused());

        t.Key(Qt::Key_P);
        clicks.clear();
        QTest::mouseClick(w.DeckControl(), Qt::LeftButton);
        QCOMPARE(drags.count(), 1);
        QCOMPARE(clicks.count(), 0);
        // The press did not fall through to the table either.
        QVERIFY(t.Running());
    }

    // ---- Menus -------------------------------------------------------------------------------

    void menuTree() {
        Table t(StuckBoardDeal());
        QMenuBar* bar = t.w().menuBar();
        QVERIFY(!bar->isNativeMenuBar());
        QStringList names, captions;
        for (QAction* a : bar->actions()) {
            names << a->objectName();
            captions << a->text();
        }
        QCOMPARE(names, (QStringList{"game", "AboutShucks", "shuckshelp", "sound"}));
        QCOMPARE(captions, (QStringList{"Game", "About", "Help", "Sound"}));
        QVERIFY(t.Entry("AboutShucks")->menu() == nullptr);
        QVERIFY(t.Entry("shuckshelp")->menu() == nullptr);

        struct Sub {
            const char* menu;
            const char* item;
            QStringList captions;
        };
        const Sub subs[] = {{"game", "gamemenu", {"New Game", "Resume Game", "Exit Game"}},
                            {"sound", "soundon", {"On", "Off"}}};
        for (const auto& sub : subs) {
            QMenu* menu = t.Entry(sub.menu)->menu();
            QVERIFY(menu != nullptr);
            QCOMPARE(menu->objectName(), QString::fromLatin1(sub.menu));
            QStringList seen;
            int index = 1;
            for (QAction* a : menu->actions()) {
                QVERIFY(!a->isSeparator());
                QCOMPARE(a->objectName(), QString::fromLatin1(sub.item));
                QCOMPARE(a->property("index").toInt(), index++);
                QVERIFY(!a->isCheckable());
                QVERIFY(a->shortcut().isEmpty());
                QVERIFY(a->isEnabled());
                seen << a->text();
            }
            QCOMPARE(seen, sub.captions);
        }
        for (QAction* a : t.w().findChildren<QAction*>()) {
            QVERIFY2(!a->text().contains('&'), qPrintable(a->text()));
            QVERIFY(a->shortcut().isEmpty());
        }
    }

    // However a menu closes, the next key goes to the table (pause and
    // resume), not to the menu bar, where Enter or Space would open the
    // menu again with its first item lit.
    void keysGoToTheTableAfterAMenuCloses_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("how");
        for (const char* menu : {"game", "sound"}) {
            for (const char* how : {"escape", "click elsewhere", "command"}) {
                QTest::addRow("%s, %s", menu, how) << menu << how;
            }
        }
    }

    void keysGoToTheTableAfterAMenuCloses() {
        QFETCH(QString, menu);
        QFETCH(QString, how);
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.NewGame();
        t.Key(Qt::Key_P);
        QVERIFY(t.Paused());

        QMenuBar* bar = w.menuBar();
        QAction* entry = t.Entry(menu.toLatin1().constData());
        QMenu* popup = entry->menu();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(entry).center());
        QTRY_VERIFY(popup->isVisible());
        if (how == "escape") {
            QTest::keyClick(popup, Qt::Key_Escape);
        } else if (how == "click elsewhere") {
            const QPoint outside = popup->mapFromGlobal(w.Table()->mapToGlobal(QPoint(20, 300)));
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, outside);
        } else {
            // Sound > Off, or Game > Resume Game: both resume the game.
            QAction* item = popup->actions().at(1);
            QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier,
                              popup->actionGeometry(item).center());
        }
        QTRY_VERIFY(!popup->isVisible());
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        const bool wasPaused = t.Paused();
        QCOMPARE(wasPaused, how != "command");

        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            t.Key(key);
            QCoreApplication::processEvents();
            QVERIFY2(QApplication::activePopupWidget() == nullptr, "a key opened a menu");
            QCOMPARE(t.Paused(), key == Qt::Key_Return ? !wasPaused : wasPaused);
        }
        QVERIFY(bar->activeAction() == nullptr);
        QVERIFY(!bar->hasFocus());
        QCOMPARE(t.game().State().DealCount, std::int16_t{1});

        // And the bar still opens a menu, this one or the other, at the
        // first click on its title, and not at the pointer's mere passing.
        if (!t.Paused()) {
            t.Key(Qt::Key_P);
        }
        for (const char* name : {"game", "sound"}) {
            QAction* next = t.Entry(name);
            QTest::mouseMove(bar, bar->actionGeometry(next).center());
            QCoreApplication::processEvents();
            QVERIFY2(QApplication::activePopupWidget() == nullptr, "the pointer opened a menu");
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                              bar->actionGeometry(next).center());
            QTRY_VERIFY2(next->menu()->isVisible(), name);
            QTest::keyClick(next->menu(), Qt::Key_Escape);
            QTRY_VERIFY(!next->menu()->isVisible());
            QTest::mouseMove(w.Table(), QPoint(20, 300));
            QCoreApplication::processEvents();
        }
    }

    void disabledEntriesDoNothing() {
        Table t(StuckBoardDeal());
        t.NewGame();
        QVERIFY(t.Running());
        t.Place(5);
        const GameState before = t.game().State();

        t.Entry("AboutShucks")->trigger();
        t.Entry("shuckshelp")->trigger();
        t.Item("gamemenu", 1)->trigger();
        t.Item("gamemenu", 3)->trigger();
        t.Item("soundon", 2)->trigger();

        QCOMPARE(t.record().events, std::vector<std::string>{"about"});
        QCOMPARE(SoundOn, std::int16_t{1});
        QCOMPARE(t.game().State().DealCount, before.DealCount);
        QCOMPARE(t.game().State().BoxRank, before.BoxRank);
        QVERIFY(t.Running());
        QVERIFY(t.w().isVisible());
    }

    void resumeBeforeAnyGameStartsOne() {
        Table t(StuckBoardDeal());
        t.Item("gamemenu", 2)->trigger();
        QVERIFY(t.Running());
        QCOMPARE(t.game().State().GameInProgress, std::int16_t{1});
        QCOMPARE(t.game().State().DealCount, std::int16_t{1});
        QCOMPARE(t.w().DeckControl()->picture(), Picture::card(CardId(kSpades, 1)));
        QVERIFY(AllBoxesBlank(t.w()));
    }

    void windowsFromTheMenu_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("event");
        QTest::newRow("about") << "AboutShucks"
                               << "about";
        QTest::newRow("help") << "shuckshelp"
                              << "help";
    }

    void windowsFromTheMenu() {
        QFETCH(QString, entry);
        QFETCH(QString, event);
        const std::string ev = event.toStdString();
        Table t(StuckBoardDeal());
        const int before = t.record().Count(ev);

        // Before any game it leaves the table not started.
        t.Entry(entry.toLatin1().constData())->trigger();
        QCOMPARE(t.record().Count(ev), before + 1);
        QVERIFY(t.MenusEnabled(true));
        QCOMPARE(t.game().State().GameInProgress, std::int16_t{0});

        // Paused, the game runs again once the window is closed.
        t.NewGame();
        t.ClickTable();
        QVERIFY(t.Paused());
        t.Entry(entry.toLatin1().constData())->trigger();
        QCOMPARE(t.record().Count(ev), before + 2);
        QVERIFY(t.Running());
    }

    void soundSwitch() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.Item("soundon", 2)->trigger();
        QCOMPARE(SoundOn, std::int16_t{0});
        QVERIFY(t.MenusEnabled(true));  // no game yet: nothing to resume

        t.NewGame();
        t.Place(5);
        t.answers().Queue(QMessageBox::Ok);
        t.Place(5);  // occupied: refused without its cue
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        QVERIFY(t.record().cues.empty());

        t.Key(Qt::Key_S);
        t.Item("soundon", 1)->trigger();
        QCOMPARE(SoundOn, std::int16_t{1});
        QVERIFY(t.Running());
        t.answers().Queue(QMessageBox::Ok);
        t.Place(5);
        QCOMPARE(t.record().cues, std::vector<std::string>{std::string(cue::Occupied)});

        // "Off" while paused resumes too.
        t.Key(Qt::Key_S);
        t.Item("soundon", 2)->trigger();
        QVERIFY(t.Running());
        QCOMPARE(SoundOn, std::int16_t{0});
        QCOMPARE(w.BoardLoc(5)->picture(), Picture::card(CardId(kSpades, 1)));
    }

    void resumeWhilePaused() {
        Table t(StuckBoardDeal());
        t.NewGame();
        t.Place(7);
        t.Key(Qt::Key_Return);
        QVERIFY(t.Paused());
        t.Item("gamemenu", 2)->trigger();
        QVERIFY(t.Running());
        // The same game goes on.
        QCOMPARE(t.game().State().DealCount, std::int16_t{2});
        QCOMPARE(t.w().BoardLoc(7)->picture(), Picture::card(CardId(kSpades, 1)));
        QCOMPARE(t.w().DeckControl()->picture(), Picture::card(CardId(kSpades, 2)));
    }

    void newGameWhilePausedStartsOver() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        t.Place(0);
        t.Place(1);
        QCOMPARE(t.game().State().DealCount, std::int16_t{3});
        t.ClickTable();
        t.NewGame();
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
        QVERIFY(t.Running());
        QVERIFY(AllBoxesBlank(w));
        QCOMPARE(t.game().State().DealCount, std::int16_t{1});
        QVERIFY(w.DeckControl()->Shown());
        QCOMPARE(w.DiscardDeck()->picture(), Picture::blank());
    }

    void exitGameSaysFarewell_data() {
        QTest::addColumn<bool>("inGame");
        QTest::addColumn<bool>("sound");
        QTest::newRow("before a game, sound on") << false << true;
        QTest::newRow("paused game, sound off") << true << false;
    }

    void exitGameSaysFarewell() {
        QFETCH(bool, inGame);
        QFETCH(bool, sound);
        Table t(StuckBoardDeal());
        if (!sound) {
            t.Item("soundon", 2)->trigger();
        }
        if (inGame) {
            t.NewGame();
            t.Key(Qt::Key_X);
        }
        t.Item("gamemenu", 3)->trigger();
        QCOMPARE(t.record().events, (std::vector<std::string>{"about", "farewell", "quit"}));
        // The farewell's thank-you is heard only with sound on.
        QCOMPARE(t.record().cues.size(), sound ? std::size_t{1} : std::size_t{0});
        QVERIFY(t.game().Ended());
        QVERIFY(!t.w().isVisible());
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // ---- Drops -------------------------------------------------------------------------------

    void dropOnAFreeBoxPlacesTheCard() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        QVERIFY(t.Place(10));
        QCOMPARE(w.BoardLoc(10)->picture(), Picture::card(CardId(kSpades, 1)));
        QCOMPARE(w.BoardLoc(10)->size(), QSize(74, 102));
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(kSpades, 2)));
        QVERIFY(w.DeckControl()->Shown());
        // The card fills its box: the white face inside the frame, where an
        // empty box is green.
        const QImage box = w.BoardLoc(10)->grab().toImage();
        QCOMPARE(box.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(box.pixelColor(6, 51), QColor(Qt::white));
        QCOMPARE(w.BoardLoc(11)->grab().toImage().pixelColor(6, 51), QColor(0, 191, 0));
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    void refusedDrops_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("cue");
        QTest::newRow("occupied box")
            << "box"
            << "That space is occupied!" << int(QMessageBox::Question)
            << QString::fromLatin1(cue::Occupied.data(), cue::Occupied.size());
        QTest::newRow("bare table") << "table"
                                    << "Cards must go in a box!" << int(QMessageBox::Question)
                                    << QString::fromLatin1(cue::Table.data(), cue::Table.size());
        QTest::newRow("discard pile while dealing")
            << "discard"
            << "Dragging the card might help!" << int(QMessageBox::Warning)
            << QString::fromLatin1(cue::WrongBox.data(), cue::WrongBox.size());
    }

    void refusedDrops() {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, cue);
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        t.Place(5);
        const GameState before = t.game().State();

        QWidget* to = target == "box"     ? static_cast<QWidget*>(w.BoardLoc(5))
                      : target == "table" ? static_cast<QWidget*>(w.Table())
                                          : static_cast<QWidget*>(w.DiscardDeck());
        const QPoint at = target == "table" ? QPoint(20, 300) : QPoint(-1, -1);
        t.answers().Queue(QMessageBox::Ok);
        DragOnto(w.DeckControl(), to, at);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        const SeenBox& box = t.answers().Seen()[0];
        QCOMPARE(box.title, QStringLiteral("Moron ALERT Box"));
        QCOMPARE(box.text, text);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(t.record().cues, std::vector<std::string>{cue.toStdString()});
        // The attempt leaves everything as it was; the card is still in hand.
        QCOMPARE(t.game().State().BoxRank, before.BoxRank);
        QCOMPARE(t.game().State().DealCount, before.DealCount);
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(kSpades, 2)));
        QVERIFY(t.Running());
    }

    void faceCardOutsideItsBoxes() {
        Table t(WinnableDeal());
        t.NewGame();
        t.answers().Queue(QMessageBox::Ok);
        t.Place(5);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        QCOMPARE(t.answers().Seen()[0].text,
                 QStringLiteral(
                     "Checking the rules you would find that Kings can only go in the corners"));
        QCOMPARE(t.record().cues, std::vector<std::string>{std::string(cue::WrongBox)});
        QCOMPARE(t.w().BoardLoc(5)->picture(), Picture::blank());
        t.Place(15);
        QCOMPARE(t.w().BoardLoc(15)->picture(), Picture::card(CardId(kSpades, 13)));
    }

    // Let go over a picture or label with no drop handling, over the menu
    // bar or outside the window, the card stays in hand with no word.
    void dropsThatGoNowhere() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        t.Place(5);
        const GameState before = t.game().State();

        QList<QWidget*> targets{w.CardBack(0), w.DeckControl(),
                                w.findChild<QLabel*>(QStringLiteral("discard")), w.menuBar()};
        for (const char* corner : {"Image1", "Image2", "Image3", "Image4"}) {
            targets << w.findChild<ImageControl*>(QString::fromLatin1(corner));
        }
        for (QWidget* target : targets) {
            DragOnto(w.DeckControl(), target, QPoint(5, 5));
            QVERIFY2(t.answers().Seen().empty(), qPrintable(target->objectName()));
        }
        for (const QPoint outside : {QPoint(-20, 200), QPoint(w.width() + 20, 200),
                                     QPoint(300, w.height() + 20), QPoint(300, -5)}) {
            DragToPoint(w.DeckControl(), outside);
        }
        // Not one of them reached the table's "Cards must go in a box!".
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
        QVERIFY(t.record().cues.empty());
        QCOMPARE(t.game().State().DealCount, before.DealCount);
        QCOMPARE(t.game().State().BoxRank, before.BoxRank);
        QVERIFY(t.Running());
        QVERIFY(!w.DragLayer()->Showing());
        // The card can still be dragged and placed.
        QVERIFY(t.Place(6));
    }

    // The table takes no drag and drop from other programs: the drag is its own.
    void foreignDragsAreRefused() {
        Table t(StuckBoardDeal());
        t.NewGame();
        for (QWidget* target :
             {static_cast<QWidget*>(t.w().BoardLoc(3)), static_cast<QWidget*>(t.w().Table()),
              static_cast<QWidget*>(t.w().DiscardDeck()), static_cast<QWidget*>(&t.w())}) {
            QMimeData data;
            data.setText(QStringLiteral("Deck"));
            data.setData(QStringLiteral("application/x-shucks-control"), "Deck");
            const QPoint pos = target->rect().center();
            QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(!enter.isAccepted());
            QVERIFY(!target->acceptDrops());
            QCoreApplication::processEvents();
        }
        QVERIFY(AllBoxesBlank(t.w()));
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // The drag icon, the King, follows the pointer centred on it, on a layer
    // above every control; each move paints only where it was and where it
    // goes, and the release takes it away.
    void dragIconFollowsThePointer() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.NewGame();
        DragOverlay* layer = w.DragLayer();
        QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(layer->geometry(), w.rect());

        PaintRecorder painted(layer);
        QWindow* handle = w.windowHandle();
        const QPoint start = w.DeckControl()->mapTo(&w, QPoint(36, 50));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QCoreApplication::processEvents();
        QVERIFY(layer->Showing());
        QCOMPARE(layer->IconRect(), QRect(start - QPoint(16, 16), QSize(32, 32)));

        // Over box 6, which lies under the layer: the icon is drawn over it.
        const QPoint over = w.BoardLoc(6)->mapTo(&w, QPoint(36, 50));
        const QRect before = layer->IconRect();
        QCoreApplication::processEvents();
        painted.region = QRegion();
        QTest::mouseMove(handle, over);
        const QRect after(over - QPoint(16, 16), QSize(32, 32));
        QCOMPARE(layer->IconRect(), after);
        QCoreApplication::processEvents();
        QVERIFY(!painted.region.isEmpty());
        QVERIFY2((painted.region - QRegion(before) - QRegion(after)).isEmpty(),
                 "a move repainted more than the icon's two places");
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage king = cards::KingIcon(cards::kIconSize, w.devicePixelRatioF())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        int same = 0;
        int opaque = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor k = king.pixelColor(x, y);
                if (k.alpha() == 255) {
                    ++opaque;
                    same += shot.pixelColor(after.topLeft() + QPoint(x, y)).rgb() == k.rgb();
                }
            }
        }
        QVERIFY(opaque > 200);
        QCOMPARE(same, opaque);

        // Let go over the bare table: refused, and the icon gone before the cue.
        bool iconDuringCue = true;
        t.record().duringCue = [&](std::string_view) { iconDuringCue = layer->Showing(); };
        t.answers().Queue(QMessageBox::Ok);
        const QPoint bare = w.Table()->mapTo(&w, QPoint(20, 300));
        QTest::mouseMove(handle, bare);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, bare);
        QVERIFY(!layer->Showing());
        QTRY_COMPARE(t.answers().Seen().size(), std::size_t{1});
        QVERIFY(!iconDuringCue);
        const QImage later = OnScreen(w);
        QCOMPARE(later.pixelColor(bare), QColor(0, 64, 0));
        QVERIFY(ShowsItsPicture(later, w.BoardLoc(6), w));
    }

    // Sound off, nothing else puts a refused drop on the screen before its
    // box: the place the icon left is painted before the box is built, not
    // from inside the box's own event loop once it is up.
    void refusedDropIsPaintedBeforeItsBox() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.Item("soundon", 2)->trigger();
        t.NewGame();
        QWindow* handle = w.windowHandle();
        const QPoint start = w.DeckControl()->mapTo(&w, QPoint(36, 50));
        const QPoint bare = w.Table()->mapTo(&w, QPoint(20, 300));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(handle, bare);
        QCoreApplication::processEvents();
        QVERIFY(w.DragLayer()->Showing());

        struct Order final : QObject {
            QWidget* layer = nullptr;
            QRect icon;
            std::vector<std::string> seen;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint && o == layer &&
                    static_cast<QPaintEvent*>(e)->region().intersects(icon)) {
                    seen.emplace_back("icon's place painted");
                } else if (e->type() == QEvent::Show && qobject_cast<QMessageBox*>(o)) {
                    seen.emplace_back("box shown");
                }
                return false;
            }
        } order;
        order.layer = w.DragLayer();
        order.icon = w.DragLayer()->IconRect();
        qApp->installEventFilter(&order);
        t.answers().Queue(QMessageBox::Ok);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, bare);
        QTRY_COMPARE(t.answers().Seen().size(), std::size_t{1});
        qApp->removeEventFilter(&order);
        QVERIFY(t.record().cues.empty());
        QVERIFY(order.seen.size() >= 2);
        QCOMPARE(order.seen.front(), std::string("icon's place painted"));
        QVERIFY(std::find(order.seen.begin(), order.seen.end(), "box shown") != order.seen.end());
    }

    // The real cues are started, and their end waited for later. A
    // refusal's box is built while its cue plays and shown only once the cue
    // has ended; the farewell's cue is still heard to its end before the
    // window goes on.
    void boxOfACueIsBuiltWhileItPlays() {
        using Clock = std::chrono::steady_clock;
        const auto now = [] { return Clock::now().time_since_epoch().count(); };
        Table t(StuckBoardDeal(), true);
        TableWindow& w = t.w();
        t.NewGame();
        t.Place(5);
        Clock::rep cueEnded = 0;
        t.record().duringCue = [&](std::string_view) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cueEnded = now();
        };
        struct Seen final : QObject {
            std::function<Clock::rep()> now;
            Clock::rep made = 0;
            Clock::rep shown = 0;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (qobject_cast<QMessageBox*>(o) != nullptr) {
                    if (made == 0) {
                        made = now();
                    }
                    if (e->type() == QEvent::Show && shown == 0) {
                        shown = now();
                    }
                }
                return false;
            }
        } seen;
        seen.now = now;
        qApp->installEventFilter(&seen);
        t.answers().Queue(QMessageBox::Ok);
        DragOnto(w.DeckControl(), w.BoardLoc(5));
        qApp->removeEventFilter(&seen);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        QCOMPARE(t.answers().Seen()[0].text, QStringLiteral("That space is occupied!"));
        QCOMPARE(t.record().cues, std::vector<std::string>{std::string(cue::Occupied)});
        QVERIFY(seen.made != 0 && seen.shown != 0 && cueEnded != 0);
        QVERIFY2(seen.made < cueEnded, "the box was not built while its cue played");
        QVERIFY2(cueEnded < seen.shown, "the box was shown before its cue had ended");
        QVERIFY(t.Running());

        // The farewell window's own cue.
        cueEnded = 0;
        Clock::rep farewellWentOn = 0;
        t.record().afterFarewellCue = [&] { farewellWentOn = now(); };
        t.Key(Qt::Key_X);
        t.record().events.clear();
        t.Item("gamemenu", 3)->trigger();
        QCOMPARE(t.record().events, (std::vector<std::string>{"farewell", "quit"}));
        QCOMPARE(t.record().cues.back(), std::string("Thankyou.wav"));
        QVERIFY(cueEnded != 0 && farewellWentOn != 0);
        QVERIFY2(cueEnded < farewellWentOn, "the farewell went on before its cue had ended");
    }

    // Escape takes a drag back: no drop, whatever lies under the pointer at
    // the release. Other keys during a drag wait for its drop.
    void escapeTakesTheDragBackAndKeysWait() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        QWindow* handle = w.windowHandle();
        const QPoint start = w.DeckControl()->mapTo(&w, QPoint(36, 50));
        const QPoint box5 = w.BoardLoc(5)->mapTo(&w, QPoint(36, 50));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(handle, box5);
        QTest::keyClick(handle, Qt::Key_Escape);
        QVERIFY(!w.DragLayer()->Showing());
        QTest::mouseMove(handle, box5 + QPoint(2, 2));
        QVERIFY(!w.DragLayer()->Showing());
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, box5);
        QCoreApplication::processEvents();
        QVERIFY(AllBoxesBlank(w));
        QVERIFY(t.Running());  // Escape went to the drag, not to the pause

        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(handle, box5);
        QTest::keyClick(handle, Qt::Key_A);
        QVERIFY(t.Running());
        QVERIFY(w.DragLayer()->Showing());
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, box5);
        QTRY_VERIFY(t.Paused());
        QCOMPARE(w.BoardLoc(5)->picture(), Picture::card(CardId(kSpades, 1)));
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(kSpades, 2)));
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // ---- Removal phase -----------------------------------------------------------------------

    void removalThroughTheDiscardPile() {
        Table t(WinnableDeal());
        TableWindow& w = t.w();
        t.NewGame();
        for (int n = 0; n < 16; ++n) {
            const int rank = RankOf(t.game().State().DeckCard[t.game().State().DealCount]);
            t.Place(FreeBoxFor(t.game(), rank));
        }
        QCOMPARE(t.game().State().RemovalPhase, std::int16_t{1});
        QVERIFY(!w.DeckControl()->Shown());

        // Face cards are never draggable, so a drop naming one changes nothing.
        QVERIFY(!w.BoardLoc(0)->Draggable());
        t.Discard(0);
        QCOMPARE(w.BoardLoc(0)->picture(), Picture::card(CardId(kSpades, 13)));
        QCOMPARE(w.DiscardDeck()->picture(), Picture::blank());

        // A ten goes alone; the pile shows it.
        const Picture ten = w.BoardLoc(5)->picture();
        t.Discard(5);
        QCOMPARE(w.DiscardDeck()->picture(), ten);
        QCOMPARE(w.BoardLoc(5)->picture(), Picture::blank());

        // Paused, the board cards can still be taken off.
        t.Key(Qt::Key_Space);
        QVERIFY(t.MenusEnabled(true));
        t.Discard(6);
        QCOMPARE(w.BoardLoc(6)->picture(), Picture::blank());
        t.Key(Qt::Key_Space);

        // A drag starts from a box in automatic mode, not from a face card.
        QSignalSpy drags(w.BoardLoc(9), &ImageControl::dragStarted);
        QTest::mouseClick(w.BoardLoc(9), Qt::LeftButton);
        QTest::mouseClick(w.BoardLoc(0), Qt::LeftButton);
        QCOMPARE(drags.count(), 1);
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    void clickOnABoxCancelsAPendingPair() {
        Table t(WinnableDeal());
        TableWindow& w = t.w();
        t.NewGame();
        // Faces and the four tens, then the tens taken off: the next four
        // numbers are an ace, a nine, an ace and a nine.
        for (int n = 0; n < 20; ++n) {
            for (int tries = 0; tries < 4 && t.game().State().RemovalPhase == 1; ++tries) {
                QVERIFY(RemoveOne(t));
            }
            const int rank = RankOf(t.game().State().DeckCard[t.game().State().DealCount]);
            t.Place(FreeBoxFor(t.game(), rank));
        }
        QCOMPARE(t.game().State().RemovalPhase, std::int16_t{1});
        QCOMPARE(t.game().State().BoxRank[5], std::int16_t{1});

        t.Discard(5);  // the ace waits for a nine
        QVERIFY(!w.BoardLoc(5)->Shown());
        QCOMPARE(w.DiscardDeck()->picture(), Picture::card(CardId(kSpades, 1)));
        // The other ace is in manual mode now: a click on it cancels.
        QVERIFY(!w.BoardLoc(9)->Draggable());
        QTest::mouseClick(w.BoardLoc(9), Qt::LeftButton);
        QVERIFY(w.BoardLoc(5)->Shown());
        QCOMPARE(w.BoardLoc(5)->picture(), Picture::card(CardId(kSpades, 1)));
        QCOMPARE(w.DiscardDeck()->picture(), Picture::blank());
        QCOMPARE(t.game().State().PairPending, std::int16_t{0});
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
    }

    // ---- Message boxes -----------------------------------------------------------------------

    void messageBoxKinds_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("icon");
        QTest::newRow("stop") << int(msg::Stop) << int(QMessageBox::Critical);
        QTest::newRow("question mark") << int(msg::Question) << int(QMessageBox::Question);
        QTest::newRow("exclamation") << int(msg::Exclamation) << int(QMessageBox::Warning);
    }

    void messageBoxKinds() {
        QFETCH(int, type);
        QFETCH(int, icon);
        Table t(StuckBoardDeal());
        t.answers().Queue(QMessageBox::Ok);
        const auto answer =
            t.w().ShowMessage("Some  text", "A title", static_cast<std::int16_t>(type));
        QCOMPARE(answer, msg::Ok);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        const SeenBox& box = t.answers().Seen()[0];
        QCOMPARE(box.title, QStringLiteral("A title"));
        QCOMPARE(box.text, QStringLiteral("Some  text"));
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.defaultButton, QMessageBox::Ok);
    }

    // A window manager draws the title in a bold face with the window's icon
    // and buttons beside it; a box sized to a short text must not cut it.
    void boxesAreDialogsWideEnoughForTheirTitle_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("refusal") << int(msg::Question);
        QTest::newRow("question") << int(msg::YesNo);
    }

    void boxesAreDialogsWideEnoughForTheirTitle() {
        QFETCH(int, type);
        Table t(StuckBoardDeal());
        const QString title = QStringLiteral("A rather long title for so short a text");
        int width = 0;
        Qt::WindowFlags flags;
        QWidget* parent = nullptr;
        bool cameBack = false;
        t.answers().OnEachBox([&](QMessageBox* box) {
            width = box->width();
            flags = box->windowFlags();
            parent = box->parentWidget();
            // Minimized by a window manager all the same, it comes back.
            box->setWindowState(box->windowState() | Qt::WindowMinimized);
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
            }
            cameBack = box->isVisible() && !box->isMinimized();
        });
        t.answers().Queue(type == msg::YesNo ? QMessageBox::No : QMessageBox::Ok);
        t.w().ShowMessage("Oh", title.toStdString(), static_cast<std::int16_t>(type));
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        QVERIFY2(width >= metrics.horizontalAdvance(title) + 3 * metrics.height(),
                 qPrintable(QString::number(width)));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(parent, &t.w());
        QVERIFY(cameBack);
    }

    // Two close requests from outside (a log-out asks each window, a window
    // manager may ask twice) and one during the farewell: one goodbye.
    void closesFromOutsideSayFarewellOnce() {
        Table t(StuckBoardDeal());
        t.NewGame();
        bool refusedDuringFarewell = false;
        int opened = 0;
        t.record().duringFarewell = [&] {
            if (++opened > 1) {
                return;  // a second goodbye, failed below
            }
            refusedDuringFarewell = !t.w().close();
            // The farewell's own event loop, in which a queued close would run.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
            }
        };
        QVERIFY(!t.w().close());
        QVERIFY(!t.w().close());
        QTRY_VERIFY(t.game().Ended());
        QTest::qWait(20);
        QVERIFY(refusedDuringFarewell);
        QCOMPARE(t.record().Count("farewell"), 1);
        QCOMPARE(t.record().Count("quit"), 1);
    }

    void questionMustBeAnswered_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void questionMustBeAnswered() {
        QFETCH(bool, yes);
        Table t(StuckBoardDeal());
        bool stayedAfterEscape = false;
        bool stayedAfterClose = false;
        t.answers().Queue([&](QMessageBox* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            stayedAfterEscape = box->isVisible();
            box->close();
            stayedAfterClose = box->isVisible();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        const auto answer = t.w().ShowMessage("Line one\r\nLine two", "Asking", msg::YesNo);
        QCOMPARE(answer, yes ? msg::Yes : msg::No);
        QVERIFY(stayedAfterEscape);
        QVERIFY(stayedAfterClose);
        const SeenBox& box = t.answers().Seen().at(0);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
        QCOMPARE(box.text, QStringLiteral("Line one\nLine two"));
    }

    // The boxes readied after the first window are never seen: no window is
    // made or shown for them and nothing takes the focus. The boxes shown
    // afterwards are whole.
    void readiedBoxesShowNothingAndStayWhole() {
        struct Spy final : QObject {
            int readied = 0;
            QStringList seen;
            bool eventFilter(QObject* watched, QEvent* event) override {
                auto* widget = qobject_cast<QWidget*>(watched);
                auto* box =
                    widget != nullptr ? qobject_cast<QMessageBox*>(widget->window()) : nullptr;
                if (box == nullptr) {
                    return false;
                }
                switch (event->type()) {
                    case QEvent::Polish:
                        readied += watched == box ? 1 : 0;
                        break;
                    case QEvent::Show:
                    case QEvent::WinIdChange:
                    case QEvent::FocusIn:
                    case QEvent::WindowActivate:
                        seen << QStringLiteral("%1 to a %2")
                                    .arg(QString::fromLatin1(
                                             QMetaEnum::fromType<QEvent::Type>().valueToKey(
                                                 event->type())),
                                         QString::fromLatin1(watched->metaObject()->className()));
                        break;
                    default:
                        break;
                }
                return false;
            }
        } spy;
        qApp->installEventFilter(&spy);
        const auto windowsBefore = QGuiApplication::allWindows().size();
        WarmMessageBoxesAfterFirstWindow();
        Table t(StuckBoardDeal());
        QVERIFY(QTest::qWaitForWindowActive(&t.w()));
        const auto widgetsAfterShow = QApplication::allWidgets().size();
        // One kind of box a turn of the event loop.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
        qApp->removeEventFilter(&spy);
        QCOMPARE(spy.readied, 4);
        QCOMPARE(spy.seen, QStringList());
        QCOMPARE(QGuiApplication::allWindows().size(), windowsBefore + 1);
        QCOMPARE(QApplication::allWidgets().size(), widgetsAfterShow);
        QCOMPARE(QApplication::activeWindow(), &t.w());
        QCOMPARE(QGuiApplication::focusWindow(), t.w().windowHandle());

        struct Kind {
            std::int16_t type;
            QMessageBox::Icon icon;
            QMessageBox::StandardButtons buttons;
            QMessageBox::StandardButton answer;
        };
        const Kind kinds[] = {
            {msg::Question, QMessageBox::Question, QMessageBox::Ok, QMessageBox::Ok},
            {msg::Exclamation, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
            {msg::Stop, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
            {msg::YesNo, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        };
        for (const Kind& kind : kinds) {
            t.answers().Clear();
            bool pictured = false;
            QStringList buttonTexts;
            t.answers().OnEachBox([&](QMessageBox* box) {
                pictured = !box->iconPixmap().isNull();
                for (QAbstractButton* b : box->buttons()) {
                    buttonTexts << b->text().remove('&');
                }
                buttonTexts.sort();
            });
            t.answers().Queue(kind.answer);
            const std::int16_t answer =
                t.w().ShowMessage("That space is occupied!", "Moron ALERT Box", kind.type);
            QCOMPARE(answer, kind.type == msg::YesNo ? msg::Yes : msg::Ok);
            QCOMPARE(t.answers().Seen().size(), std::size_t{1});
            const SeenBox& box = t.answers().Seen()[0];
            QCOMPARE(box.title, QStringLiteral("Moron ALERT Box"));
            QCOMPARE(box.text, QStringLiteral("That space is occupied!"));
            QCOMPARE(box.icon, kind.icon);
            QCOMPARE(pictured, kind.icon != QMessageBox::NoIcon);
            QCOMPARE(box.buttons, kind.buttons);
            QCOMPARE(box.defaultButton, kind.answer);
            const QStringList expected =
                kind.type == msg::YesNo ? QStringList{"No", "Yes"} : QStringList{"OK"};
            QCOMPARE(buttonTexts, expected);
        }
    }

    // While none of the program's windows is on the screen (the deal before
    // the about window), the busy spell leaves the cursor alone.
    void noBusyCursorWhileNoWindowIsShown() {
        auto record = std::make_shared<Record>();
        TableWindow w(Recorders(record));
        const QWindowList windows = QGuiApplication::topLevelWindows();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](const QWindow* window) { return window->isVisible(); }));
        w.SetBusyCursor(true);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        w.SetBusyCursor(false);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // Once a window is up, the spell shows the hourglass.
        w.show();
        w.SetBusyCursor(true);
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        w.SetBusyCursor(false);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void busyCursorIsBalanced() {
        Table t(StuckBoardDeal());
        t.w().SetBusyCursor(true);
        QVERIFY(QGuiApplication::overrideCursor() != nullptr);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        t.w().SetBusyCursor(true);
        t.w().SetBusyCursor(false);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        t.w().SetBusyCursor(false);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        t.NewGame();
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // ---- Whole games -------------------------------------------------------------------------

    void wholeGameWon() {
        const Deal deal = WinnableDeal();
        QVERIFY(IsPermutation(deal));
        Table t(deal);
        TableWindow& w = t.w();
        // A game played without a slip meets one box only: the question at its end.
        t.answers().Queue(QMessageBox::No);
        // While the first cue of the win plays, the screen shows the end the
        // rules reached: the last card on the discard pile, the faces around
        // an empty centre.
        bool winOnScreen = false;
        t.record().duringCue = [&](std::string_view file) {
            if (file != cue::WinWoo) {
                return;
            }
            const QImage screen = OnScreen(w);
            winOnScreen = w.DiscardDeck()->picture().kind == Picture::Kind::Card &&
                          ShowsItsPicture(screen, w.DiscardDeck(), w);
            for (int b = 0; b < kBoxCount; ++b) {
                winOnScreen = winOnScreen && ShowsItsPicture(screen, w.BoardLoc(b), w);
            }
            for (int b : {5, 6, 9, 10}) {
                winOnScreen = winOnScreen && w.BoardLoc(b)->picture() == Picture::blank();
            }
        };
        t.NewGame();
        for (int step = 0; step < 200 && !t.game().Ended(); ++step) {
            const GameState& s = t.game().State();
            if (s.RemovalPhase == 1) {
                QVERIFY(RemoveOne(t));
                continue;
            }
            const int box = FreeBoxFor(t.game(), RankOf(s.DeckCard[s.DealCount]));
            QVERIFY(box >= 0);
            QVERIFY(t.Place(box));
        }
        // The win: four cues, the victory window, then the question, answered No.
        const std::vector<std::string> won{std::string(cue::WinWoo), std::string(cue::Applause),
                                           std::string(cue::PartyHorn), std::string(cue::Applause),
                                           "Thankyou.wav"};
        QCOMPARE(t.record().cues, won);
        QVERIFY(winOnScreen);
        QCOMPARE(t.record().events,
                 (std::vector<std::string>{"about", "victory", "farewell", "quit"}));
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        QCOMPARE(t.answers().Seen()[0].title, QStringLiteral("Unbelievable"));
        QCOMPARE(t.answers().Seen()[0].text,
                 QStringLiteral("I don't believe it!  Bet you can't win again!"));
        QCOMPARE(t.answers().Seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(t.answers().Unexpected(), 0);
        QVERIFY(t.game().Ended());
        QVERIFY(!w.isVisible());
        // The whole pile has gone.
        for (int n = 0; n < kPileCount; ++n) {
            QVERIFY(!w.CardBack(n)->Shown());
        }
    }

    void wholeGameLostThenAnotherOne() {
        Table t(StuckBoardDeal());
        TableWindow& w = t.w();
        t.NewGame();
        // What the screen shows while the cue plays, when nothing is painted.
        QImage during;
        Picture lastPlaced;
        bool lastOnScreen = false;
        t.record().duringCue = [&](std::string_view) {
            during = OnScreen(w);
            lastPlaced = w.BoardLoc(15)->picture();
            lastOnScreen = ShowsItsPicture(during, w.BoardLoc(15), w);
        };
        for (int b = 0; b < kBoxCount - 1; ++b) {
            QVERIFY(t.Place(b));
        }
        // The last card ends the game, and Yes clears the board at once.
        t.answers().Queue(QMessageBox::Yes);
        t.Place(kBoxCount - 1);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        const SeenBox& box = t.answers().Seen()[0];
        QCOMPARE(box.title, QStringLiteral("Wimp Meter"));
        QCOMPARE(box.text,
                 QStringLiteral("No Cards can be removed!\nCan you stand another thrashing"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
        QCOMPARE(t.record().cues, std::vector<std::string>{std::string(cue::BoardStuck)});
        // The last card is on the board while the cue plays, and the place of
        // the current card, now hidden, shows the bare table.
        QVERIFY(!during.isNull());
        QCOMPARE(lastPlaced, Picture::card(CardId(kHearts, 4)));
        QVERIFY(lastOnScreen);
        QCOMPARE(during.pixelColor(w.DeckControl()->mapTo(&w, QPoint(36, 50))), QColor(0, 64, 0));

        // Yes: a new game runs at once.
        QVERIFY(!t.game().Ended());
        QVERIFY(t.Running());
        QVERIFY(AllBoxesBlank(w));
        QCOMPARE(t.game().State().DealCount, std::int16_t{1});
        QVERIFY(w.DeckControl()->Shown());
        QCOMPARE(t.record().events, std::vector<std::string>{"about"});
    }

    void kingWithNowhereToGo() {
        Table t(DealStartingWith({CardId(kClubs, 1), CardId(kClubs, 2), CardId(kClubs, 3),
                                  CardId(kClubs, 4), CardId(kDiamonds, 13)}));
        TableWindow& w = t.w();
        t.NewGame();
        QImage during;
        t.record().duringCue = [&](std::string_view file) {
            if (file == cue::KingStuck) {
                during = OnScreen(w);
            }
        };
        for (int b : {0, 3, 12}) {
            t.Place(b);
        }
        t.answers().Queue(QMessageBox::No);
        t.Place(15);
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
        QCOMPARE(t.answers().Seen()[0].text,
                 QStringLiteral("That King has no where to go!\nCan you stand another thrashing"));
        // The King that has no place is on screen while its cue plays, and so
        // is the card placed just before it.
        QVERIFY(!during.isNull());
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(kDiamonds, 13)));
        QVERIFY(ShowsItsPicture(during, w.DeckControl(), w));
        QVERIFY(ShowsItsPicture(during, w.BoardLoc(15), w));
        QCOMPARE(t.record().cues,
                 (std::vector<std::string>{std::string(cue::KingStuck), "Thankyou.wav"}));
        QCOMPARE(t.record().events, (std::vector<std::string>{"about", "farewell", "quit"}));
        QVERIFY(t.game().Ended());
    }

    // Every cue comes after one whole repaint of the table. A loss repaints
    // its deck and plays its cue straight after, with one repaint for both;
    // a refusal that leaves every control as the last one did is painted
    // anew all the same, since the last one's box has been on the screen.
    // The farewell's thanks comes with none: the farewell covers the table.
    void everyCueFollowsOneWholeRepaint() {
        Table t(DealStartingWith({CardId(kClubs, 1), CardId(kClubs, 2), CardId(kClubs, 3),
                                  CardId(kClubs, 4), CardId(kDiamonds, 13)}));
        TableWindow& w = t.w();
        t.NewGame();
        struct WholePaints final : QObject {
            QWidget* table = nullptr;
            int count = 0;
            bool eventFilter(QObject* o, QEvent* e) override {
                // A spot of bare table well away from the drags: only a
                // repaint of the whole window reaches it.
                if (o == table && e->type() == QEvent::Paint &&
                    static_cast<QPaintEvent*>(e)->region().contains(QPoint(20, 300))) {
                    ++count;
                }
                return false;
            }
        } paints;
        paints.table = w.Table();
        std::vector<int> beforeCue;
        t.record().duringCue = [&](std::string_view) {
            beforeCue.push_back(paints.count);
            paints.count = 0;
        };
        qApp->installEventFilter(&paints);
        QVERIFY(t.Place(0));
        for (int refusal = 0; refusal < 2; ++refusal) {
            t.answers().Queue(QMessageBox::Ok);
            paints.count = 0;
            QVERIFY(!t.Place(0));
        }
        for (int b : {3, 12}) {
            QVERIFY(t.Place(b));
        }
        t.answers().Queue(QMessageBox::No);
        paints.count = 0;
        t.Place(15);  // the King dealt next has no corner left
        qApp->removeEventFilter(&paints);
        QCOMPARE(t.record().cues,
                 (std::vector<std::string>{std::string(cue::Occupied), std::string(cue::Occupied),
                                           std::string(cue::KingStuck), "Thankyou.wav"}));
        QCOMPARE(beforeCue, (std::vector<int>{1, 1, 1, 0}));
    }
};

QTEST_MAIN(TableWindowTest)
#include "table_window_test.moc"
