// SPDX-License-Identifier: MIT
// The table on a real X server: a drag made with real pointer events, and
// screenshots of the table checked pixel by pixel.
#include <QGuiApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QtTest>
#include <map>
#include <string>

#include "cards/card_pictures.h"
#include "game/cues.h"
#include "game/host.h"
#include "game/random.h"
#include "ui/message_box.h"
#include "windows/dialogs.h"
#include "windows/windows.h"
#include "ui/drag_overlay.h"

#include "table_fixture.h"

using namespace shucks;
using namespace shucks::ui;
using namespace shucks::ui::test;

namespace {

const QColor kTable(0, 64, 0);
const QColor kBlank(0, 191, 0);

Deal NumbersFirst() {
    return DealStartingWith(
        {CardId(0, 1), CardId(0, 2), CardId(0, 3), CardId(0, 4), CardId(1, 1), CardId(1, 2)});
}

// Screen pixels (device pixels) of a point given in a widget's logical pixels.
QPoint OnScreen(const QWidget* widget, QPoint logical) {
    const QPoint global = widget->mapToGlobal(logical);
    const qreal dpr = widget->devicePixelRatioF();
    return (QPointF(global) * dpr).toPoint();
}

QRect OnScreen(const QWidget* widget) {
    const QPoint topLeft = OnScreen(widget, QPoint(0, 0));
    const QSize size = (QSizeF(widget->size()) * widget->devicePixelRatioF()).toSize();
    return {topLeft, size};
}

double WhiteShare(const QImage& image, const QRect& area) {
    int white = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                ++white;
            }
        }
    }
    return static_cast<double>(white) / (area.width() * area.height());
}

// The whole X screen as it is this moment, without waiting for anything:
// taken from inside a cue, it shows what the player sees while it plays.
QImage ShootNow(const QString& file) {
    const int status = QProcess::execute(QStringLiteral("import"),
                                         {QStringLiteral("-window"), QStringLiteral("root"), file});
    return status == 0 ? QImage(file).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The whole X screen once the window has settled, saved as
// `name`_x<scale>.png in the working directory.
QImage Shoot(const QWidget& window, const QString& name) {
    QTest::qWait(400);
    return ShootNow(QStringLiteral("%1_x%2.png").arg(name).arg(window.devicePixelRatioF()));
}

QString Describe(const QColor& c) {
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A drag made by the real pointer from `from` to `to` (screen pixels),
// followed by `then` (more xdotool commands), started now and left running.
QProcess* RealDrag(QPoint from, QPoint to, const QStringList& then = {}) {
    const QPoint mid = (from + to) / 2;
    QStringList args;
    auto move = [&args](QPoint p) {
        args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep"
             << "0.2";
    };
    move(from);
    args << "mousedown"
         << "1"
         << "sleep"
         << "0.3";
    move(from + QPoint(6, 6));
    move(mid);
    move(to);
    move(to + QPoint(2, 2));
    args << "mouseup"
         << "1" << then;
    auto* process = new QProcess;
    process->start(QStringLiteral("xdotool"), args);
    return process;
}

// Pixels of `area` that are not `colour`.
int PixelsNot(const QImage& image, const QRect& area, const QColor& colour) {
    int other = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) != colour) {
                ++other;
            }
        }
    }
    return other;
}

// Screenshots taken inside each cue, by cue, the first of each kept.
struct CueShots {
    std::map<std::string, QImage> shots;
    void Attach(Table& t) {
        t.record().duringCue = [this](std::string_view file) {
            const std::string name(file);
            if (shots.count(name) == 0) {
                shots[name] = ShootNow(QString::fromStdString("during_" + name + ".png"));
            }
        };
    }
    QImage Of(std::string_view file) const {
        const auto it = shots.find(std::string(file));
        return it == shots.end() ? QImage() : it->second;
    }
};

// Drags the dealt card onto box 15 with the real pointer, where it ends the
// game, answers No to the question, and gives the screen as it was while
// `cue` played, with the card shown in its box.
void LoseOnTheLastBox(Table& t, const CueShots& cues, std::string_view cue, QImage& shot) {
    TableWindow& w = t.w();
    t.answers().Queue(QMessageBox::No);
    const QPoint to = OnScreen(w.BoardLoc(15), QPoint(36, 50));
    std::unique_ptr<QProcess> drag(RealDrag(OnScreen(w.DeckControl(), QPoint(36, 50)), to));
    QTRY_VERIFY_WITH_TIMEOUT(t.game().Ended(), 15000);
    QVERIFY(drag->state() == QProcess::NotRunning || drag->waitForFinished(10000));
    shot = cues.Of(cue);
    QVERIFY(!shot.isNull());
    QVERIFY(WhiteShare(shot, OnScreen(w.BoardLoc(15)).adjusted(2, 2, -2, -2)) > 0.3);
}

}  // namespace

class X11TableTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void realDrag() {
        Table t(NumbersFirst());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.NewGame();
        QVERIFY(t.Running());

        // The dealt card, pressed and carried onto box 5 with the real pointer.
        std::unique_ptr<QProcess> first(RealDrag(OnScreen(w.DeckControl(), QPoint(36, 50)),
                                                 OnScreen(w.BoardLoc(5), QPoint(36, 50))));
        QTRY_COMPARE_WITH_TIMEOUT(w.BoardLoc(5)->picture(), Picture::card(CardId(0, 1)), 15000);
        QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(0, 2)));
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});

        // The next one let go over the bare table is refused there.
        t.answers().Queue(QMessageBox::Ok);
        std::unique_ptr<QProcess> second(RealDrag(OnScreen(w.DeckControl(), QPoint(36, 50)),
                                                  OnScreen(w.Table(), QPoint(20, 300))));
        QTRY_COMPARE_WITH_TIMEOUT(t.answers().Seen().size(), std::size_t{1}, 15000);
        QVERIFY(second->state() == QProcess::NotRunning || second->waitForFinished(10000));
        QCOMPARE(t.answers().Seen()[0].text, QStringLiteral("Cards must go in a box!"));
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(0, 2)));
        QVERIFY(w.BoardLoc(6)->picture() == Picture::blank());

        // A key pressed at once after the release: the drop is handled first,
        // then the key pauses the game with the next card dealt.
        std::unique_ptr<QProcess> third(RealDrag(OnScreen(w.DeckControl(), QPoint(36, 50)),
                                                 OnScreen(w.BoardLoc(6), QPoint(36, 50)),
                                                 {"key", "--delay", "0", "a"}));
        QVERIFY(third->waitForFinished(15000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(t.Paused(), 5000);
        QCOMPARE(w.BoardLoc(6)->picture(), Picture::card(CardId(0, 2)));
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(0, 3)));
        QCOMPARE(t.answers().Seen().size(), std::size_t{1});
    }

    // Held over the bare table, the real pointer carries the King, centred
    // on it; let go over a control that takes no drop, nothing happens and
    // the King is gone. A refused drop's box takes the real pointer's click,
    // and the table takes the next drag, whether the box was built at once
    // or while its cue played.
    void dragIconAndTheBoxAfterADrop_data() {
        QTest::addColumn<bool>("startedCues");
        QTest::newRow("box after its cue") << false;
        QTest::newRow("box built while its cue plays") << true;
    }
    void dragIconAndTheBoxAfterADrop() {
        QFETCH(bool, startedCues);
        Table t(NumbersFirst(), startedCues);
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.NewGame();
        const qreal dpr = w.devicePixelRatioF();
        const QImage king = cards::KingIcon(cards::kIconSize, dpr).toImage().convertToFormat(
            QImage::Format_ARGB32);
        auto xdotool = [](const QStringList& args) {
            return QProcess::execute(QStringLiteral("xdotool"), args);
        };
        auto moveTo = [](QPoint p) {
            return QStringList{"mousemove", QString::number(p.x()), QString::number(p.y()),
                               "sleep", "0.1"};
        };
        const QPoint deck = OnScreen(w.DeckControl(), QPoint(36, 50));
        const QPoint bare = OnScreen(w.Table(), QPoint(40, 330));
        QCOMPARE(xdotool(moveTo(deck) + QStringList{"mousedown", "1", "sleep", "0.2"} +
                         moveTo((deck + bare) / 2) + moveTo(bare)),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.DragLayer()->Showing(), 5000);
        QTest::qWait(300);
        QImage shot = ShootNow(QStringLiteral("drag_icon.png"));
        QVERIFY(!shot.isNull());
        // The King's opaque pixels, on the screen where the pointer is.
        const QPoint corner = bare - QPoint(king.width() / 2, king.height() / 2);
        int opaque = 0;
        int same = 0;
        for (int y = 0; y < king.height(); ++y) {
            for (int x = 0; x < king.width(); ++x) {
                const QColor k = king.pixelColor(x, y);
                if (k.alpha() == 255) {
                    ++opaque;
                    same += shot.pixelColor(corner + QPoint(x, y)).rgb() == k.rgb() ? 1 : 0;
                }
            }
        }
        QVERIFY(opaque > 200);
        QVERIFY2(same >= opaque * 95 / 100, qPrintable(QStringLiteral("%1 of %2").arg(same).arg(opaque)));

        // Let go over the caption: no drop, no word, and the King gone.
        auto* caption = w.findChild<QLabel*>(QStringLiteral("discard"));
        QCOMPARE(xdotool(moveTo(OnScreen(caption, QPoint(30, 8))) + QStringList{"mouseup", "1"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.DragLayer()->Showing(), 5000);
        // Then over the pile and a corner piece.
        for (QWidget* target : {static_cast<QWidget*>(w.CardBack(0)),
                                static_cast<QWidget*>(w.findChild<ImageControl*>("Image1"))}) {
            std::unique_ptr<QProcess> drag(RealDrag(deck, OnScreen(target, QPoint(20, 20))));
            QVERIFY(drag->waitForFinished(15000));
        }
        QTest::qWait(400);
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
        QVERIFY(t.record().cues.empty());
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(0, 1)));
        shot = ShootNow(QStringLiteral("drag_icon_gone.png"));
        QCOMPARE(PixelsNot(shot, QRect(corner, king.size()), kTable), 0);

        // A card on box 5, then the next on the same box: the box that says
        // so is answered with the real pointer.
        std::unique_ptr<QProcess> place(RealDrag(deck, OnScreen(w.BoardLoc(5), QPoint(36, 50))));
        QVERIFY(place->waitForFinished(15000));
        QTRY_COMPARE_WITH_TIMEOUT(w.BoardLoc(5)->picture(), Picture::card(CardId(0, 1)), 5000);
        // Answered from inside the box's own event loop, where the drop is waiting.
        QString text;
        int clicked = -1;
        t.answers().Queue([&](QMessageBox* box) {
            text = box->text();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QTest::qWait(200);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            clicked = xdotool(moveTo(OnScreen(ok, ok->rect().center())) +
                              QStringList{"click", "1"});
        });
        std::unique_ptr<QProcess> refused(RealDrag(deck, OnScreen(w.BoardLoc(5), QPoint(36, 50))));
        QVERIFY(refused->waitForFinished(15000));
        QTRY_COMPARE_WITH_TIMEOUT(t.answers().Seen().size(), std::size_t{1}, 15000);
        QCOMPARE(text, QStringLiteral("That space is occupied!"));
        QCOMPARE(clicked, 0);
        QCOMPARE(t.answers().Unexpected(), 0);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(w.DeckControl()->picture(), Picture::card(CardId(0, 2)));
        QVERIFY(t.Running());
        // And the table takes the real pointer again.
        std::unique_ptr<QProcess> next(RealDrag(deck, OnScreen(w.BoardLoc(6), QPoint(36, 50))));
        QTRY_COMPARE_WITH_TIMEOUT(w.BoardLoc(6)->picture(), Picture::card(CardId(0, 2)), 15000);
        QVERIFY(next->state() == QProcess::NotRunning || next->waitForFinished(10000));
    }

    // While a cue plays nothing is painted, so what the screen shows then is
    // what was put there before the cue: the drag icon must be gone and the
    // table must show the state the rules have reached.
    void screenWhileCuesPlay() {
        const QColor blank(0, 191, 0);
        // The drag icon is centred on the pointer where the drag ended.
        auto iconArea = [](QPoint releasedAt) {
            return QRect(releasedAt - QPoint(18, 18), QSize(36, 36));
        };

        // A refused drop on the bare table.
        {
            Table t(NumbersFirst());
            TableWindow& w = t.w();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            CueShots cues;
            cues.Attach(t);
            t.NewGame();
            t.answers().Queue(QMessageBox::Ok);
            const QPoint to = OnScreen(w.Table(), QPoint(40, 300));
            std::unique_ptr<QProcess> drag(RealDrag(OnScreen(w.DeckControl(), QPoint(36, 50)), to));
            QTRY_COMPARE_WITH_TIMEOUT(t.answers().Seen().size(), std::size_t{1}, 15000);
            QVERIFY(drag->state() == QProcess::NotRunning || drag->waitForFinished(10000));
            const QImage shot = cues.Of(cue::Table);
            QVERIFY(!shot.isNull());
            QCOMPARE(PixelsNot(shot, iconArea(to + QPoint(2, 2)), kTable), 0);
            QVERIFY(WhiteShare(shot, OnScreen(w.DeckControl()).adjusted(2, 2, -2, -2)) > 0.3);
        }

        // The sixteenth card fills the board with nothing to remove: while
        // the cue plays it is in its box and the current card's place is bare.
        // Then a face card with no box of its kind, shown where it was dealt.
        {
            std::vector<std::int16_t> first;
            for (int suit = 0; suit < 4; ++suit) {
                for (int rank = 1; rank <= 4; ++rank) {
                    first.push_back(CardId(suit, rank));
                }
            }
            Table t(DealStartingWith(first));
            TableWindow& w = t.w();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            CueShots cues;
            cues.Attach(t);
            t.NewGame();
            for (int b = 0; b < kBoxCount - 1; ++b) {
                QVERIFY(t.Place(b));
            }
            QImage shot;
            LoseOnTheLastBox(t, cues, cue::BoardStuck, shot);
            if (QTest::currentTestFailed()) {
                return;
            }
            // The place of the hidden current card shows the table, frame and all.
            const QRect deck = OnScreen(w.DeckControl());
            QCOMPARE(PixelsNot(shot, deck, kTable), 0);
        }
        {
            Table t(DealStartingWith(
                {CardId(2, 1), CardId(2, 2), CardId(2, 3), CardId(2, 4), CardId(1, 13)}));
            TableWindow& w = t.w();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            CueShots cues;
            cues.Attach(t);
            t.NewGame();
            for (int b : {0, 3, 12}) {
                QVERIFY(t.Place(b));
            }
            QImage shot;
            LoseOnTheLastBox(t, cues, cue::KingStuck, shot);
            if (QTest::currentTestFailed()) {
                return;
            }
            QVERIFY(WhiteShare(shot, OnScreen(w.DeckControl()).adjusted(2, 2, -2, -2)) > 0.3);
        }
    }

    // Paused, the Game menu opened with the real pointer and closed with
    // Escape: the next real Enter resumes the game, and opens nothing.
    void keysAfterAMenu() {
        Table t(NumbersFirst());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        t.NewGame();
        t.Key(Qt::Key_P);
        QVERIFY(t.Paused());
        QMenuBar* bar = w.menuBar();
        QAction* game = t.Entry("game");
        const QPoint title = OnScreen(bar, bar->actionGeometry(game).center());
        auto xdotool = [](const QStringList& args) {
            return QProcess::execute(QStringLiteral("xdotool"), args);
        };
        QCOMPARE(xdotool({"mousemove", QString::number(title.x()), QString::number(title.y()),
                          "click", "1"}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(game->menu()->isVisible(), 5000);
        QCOMPARE(xdotool({"key", "Escape"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!game->menu()->isVisible(), 5000);
        QTest::qWait(200);
        QVERIFY(t.Paused());
        QCOMPARE(xdotool({"key", "Return"}), 0);

        QTRY_VERIFY_WITH_TIMEOUT(t.Running(), 5000);
        QTest::qWait(200);
        QVERIFY2(QApplication::activePopupWidget() == nullptr, "Enter opened a menu");
        QCOMPARE(xdotool({"key", "space"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(t.Paused(), 5000);
        QTest::qWait(200);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        // Still the first game, its first card in hand.
        QCOMPARE(t.game().State().DealCount, std::int16_t{1});
        QCOMPARE(t.answers().Seen().size(), std::size_t{0});
        // The next click on the title opens the menu again.
        QCOMPARE(xdotool({"mousemove", QString::number(title.x()), QString::number(title.y()),
                          "click", "1"}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(game->menu()->isVisible(), 5000);
        QCOMPARE(xdotool({"key", "Escape"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!game->menu()->isVisible(), 5000);

        // Sound > Off chosen with the pointer resumes the game; paused again
        // by a key, the Game title opens its menu at the first click.
        QAction* sound = t.Entry("sound");
        auto click = [&](QPoint p) {
            return xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "sleep",
                            "0.2", "click", "1"});
        };
        QCOMPARE(click(OnScreen(bar, bar->actionGeometry(sound).center())), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sound->menu()->isVisible(), 5000);
        QTest::qWait(200);
        QMenu* soundMenu = sound->menu();
        QCOMPARE(click(OnScreen(soundMenu,
                                soundMenu->actionGeometry(soundMenu->actions().at(1)).center())),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(t.Running(), 5000);
        QCOMPARE(xdotool({"key", "a"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(t.Paused(), 5000);
        QCOMPARE(click(title), 0);
        QTRY_VERIFY_WITH_TIMEOUT(game->menu()->isVisible(), 5000);
        QCOMPARE(xdotool({"key", "Escape"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!game->menu()->isVisible(), 5000);
    }

    // Under a window manager that shows a close button all the same
    // (openbox does), its close does what each window's OK does; a Yes/No
    // question stays until it is answered.
    void closeButtonsUnderAWindowManager() {
        QProcess wm;
        wm.start(QStringLiteral("openbox"), {});
        QVERIFY2(wm.waitForStarted(5000), "openbox could not be started");
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("wmctrl"), {"-m"}) == 0, 10000);

        // Shows a window with `show`, closes it through the window manager
        // once it is on the screen, and tells whether it was still open a
        // while later (then its `answer` button ends it).
        auto closedByManager = [](const QString& title, const std::function<void()>& show,
                                  const QString& answer) {
            bool sent = false;
            bool stayed = false;
            QElapsedTimer since;
            QTimer poll;
            poll.setInterval(50);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (w == nullptr || !w->isVisible()) {
                    return;
                }
                if (!sent) {
                    if (!QTest::qWaitForWindowExposed(w)) {
                        return;
                    }
                    QTest::qWait(300);
                    sent = true;
                    QProcess::execute(QStringLiteral("wmctrl"), {"-F", "-c", title});
                    since.start();
                    return;
                }
                if (since.elapsed() > 1500 && !stayed) {
                    stayed = true;
                    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
                        if (b->text().remove('&') == answer) {
                            b->click();
                        }
                    }
                }
            });
            poll.start();
            show();
            return sent && !stayed;
        };

        std::vector<std::pair<std::string, bool>> cues;
        auto cue = [&cues](std::string_view file) {
            const QWidget* w = QApplication::activeModalWidget();
            cues.emplace_back(std::string(file), w != nullptr && w->isVisible());
        };
        SplitMixSource rng(7);
        QVERIFY(closedByManager("About Shucks", [] { windows::ShowAbout(nullptr); }, "OK"));
        QVERIFY(closedByManager("Shucks! Help ", [] { windows::ShowHelp(nullptr); }, "OK"));
        QVERIFY(closedByManager(
            "Duke Says \"Congratulations!  You Won!\"",
            [&] {
                windows::Champpic w(nullptr, rng, cue, [](double) {});
                w.exec();
            },
            "OK"));
        cues.clear();
        QVERIFY(closedByManager("Shucks!", [&] { windows::ShowFarewell(nullptr, cue); }, "OK"));
        QCOMPARE(cues, (std::vector<std::pair<std::string, bool>>{{"Thankyou.wav", true}}));
        QVERIFY(closedByManager(
            "Moron ALERT Box",
            [] { ShowMessageBox(nullptr, "That space is occupied!", "Moron ALERT Box", msg::Question); },
            "OK"));
        std::int16_t answer = 0;
        QVERIFY(!closedByManager(
            "Wimp Meter",
            [&] { answer = ShowMessageBox(nullptr, "Again?", "Wimp Meter", msg::YesNo); }, "No"));
        QCOMPARE(answer, msg::No);

        wm.terminate();
        QVERIFY(wm.waitForFinished(5000) || (wm.kill(), wm.waitForFinished(5000)));
    }

    void screenshots() {
        Table t(NumbersFirst());
        TableWindow& w = t.w();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.geometry(), w.screen()->availableGeometry());

        QImage shot = Shoot(w, QStringLiteral("table_startup"));
        QVERIFY(!shot.isNull());
        const qreal dpr = w.devicePixelRatioF();
        QCOMPARE(shot.size(), (QSizeF(w.screen()->geometry().size()) * dpr).toSize());

        auto expect = [&](const QWidget* widget, QPoint logical, const QColor& colour) {
            const QColor seen = shot.pixelColor(OnScreen(widget, logical));
            QVERIFY2(seen == colour, qPrintable(QStringLiteral("%1 at %2,%3: %4, not %5")
                                                    .arg(widget->objectName())
                                                    .arg(logical.x())
                                                    .arg(logical.y())
                                                    .arg(Describe(seen), Describe(colour))));
        };

        for (QPoint p : {QPoint(20, 300), QPoint(160, 450), QPoint(620, 300), QPoint(100, 170)}) {
            expect(w.Table(), p, kTable);
        }
        for (int b = 0; b < kBoxCount; ++b) {
            const QPoint topLeft((2580 + 1320 * (b % 4)) / 15, (120 + 1680 * (b / 4)) / 15);
            expect(w.Table(), topLeft, Qt::black);
            for (QPoint inside : {QPoint(3, 3), QPoint(37, 51), QPoint(70, 98)}) {
                expect(w.Table(), topLeft + inside, kBlank);
            }
        }
        // The current card's place: an empty frame.
        expect(w.Table(), QPoint(68, 188), Qt::black);
        expect(w.Table(), QPoint(104, 240), kTable);
        expect(w.Table(), QPoint(560, 230), kBlank);  // the empty discard pile

        t.NewGame();
        for (int box : {0, 5, 10}) {
            QVERIFY(t.Place(box));
        }
        shot = Shoot(w, QStringLiteral("table_placed"));
        QVERIFY(!shot.isNull());
        for (int box : {0, 5, 10}) {
            const QRect area = OnScreen(w.BoardLoc(box)).adjusted(2, 2, -2, -2);
            QVERIFY2(WhiteShare(shot, area) > 0.3, qPrintable(QString::number(box)));
        }
        QCOMPARE(WhiteShare(shot, OnScreen(w.BoardLoc(6))), 0.0);
        expect(w.BoardLoc(6), QPoint(37, 51), kBlank);
        // The dealt card's white face where the current card lies.
        QVERIFY(WhiteShare(shot, OnScreen(w.DeckControl()).adjusted(2, 2, -2, -2)) > 0.3);
        expect(w.Table(), QPoint(20, 300), kTable);
    }
};

QTEST_MAIN(X11TableTest)
#include "x11_table_test.moc"
