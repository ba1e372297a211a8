// SPDX-License-Identifier: MIT
// The image control on its own: its picture, size and frame, and how it
// turns mouse input into a drag or a click.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <vector>

#include "cards/card_pictures.h"

#include "table_fixture.h"

using namespace shucks;
using namespace shucks::ui;
using namespace shucks::ui::test;

namespace {

// Stands behind the control and counts what gets through to it.
class Behind final : public QWidget {
  public:
    // Large enough to surround the control at kDesign, so that (200, 200) is over this widget and
    // beside the control, while (-40, 350) is outside the window altogether.
    Behind() { resize(300, 300); }
    int presses = 0;
    int moves = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    // Releases go into the same count as presses, so a count of 0 proves that neither came
    // through.
    void mouseReleaseEvent(QMouseEvent*) override { ++presses; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

// One pixel wider and five higher than a card picture (72 by 100), so a test can tell the design
// size from the picture's size.
const QRect kDesign(10, 20, 73, 105);

}  // namespace

// Each slot builds a control of its own on a plain parent or on Behind, changes it through its
// setters and compares geometry, grabbed pixels or recorded signals. The slots share no state
// apart from the constant kDesign, so they can run alone or in another order. Those that need a
// real window or its pixel ratio first show the parent and wait until it is exposed.
class ImageControlTest : public QObject {
    Q_OBJECT

  private slots:
    void sizeFollowsPictureUnlessStretched() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        QCOMPARE(image.geometry(), kDesign);  // no picture: its own size

        image.SetPicture(Picture::card(1));
        QCOMPARE(image.geometry(), QRect(kDesign.topLeft(), QSize(72, 100)));
        image.SetBorder(true);
        // The frame lies outside the picture, one pixel on each side: 72 + 2 by 100 + 2.
        QCOMPARE(image.size(), QSize(74, 102));
        image.SetPicture(Picture::pile(0));
        QCOMPARE(image.size(), QSize(74, 122));
        image.SetStretch(true);
        // Stretching gives the design size exactly; the frame, still switched on, adds nothing to
        // it.
        QCOMPARE(image.geometry(), kDesign);
        image.SetStretch(false);
        image.SetPicture(Picture::none());
        // Without a picture the design size returns as well, again with no allowance for the
        // frame.
        QCOMPARE(image.geometry(), kDesign);
    }

    // The control sizes itself without drawing the picture; the size it
    // assumes must be the one the drawn pixmap has.
    void pictureSizeWithoutDrawingMatchesThePixmap() {
        // The card and pile numbers here lie just outside the ranges the two loops below add, 0 to
        // 52 and 0 to 9, so both sides of each limit are compared.
        std::vector<Picture> pictures{Picture::none(),   Picture::blank(),  Picture::icon(),
                                      Picture::card(-1), Picture::card(53), Picture::pile(-1),
                                      Picture::pile(10)};
        for (std::int16_t id = 0; id <= 52; ++id) {
            pictures.push_back(Picture::card(id));
        }
        for (std::int16_t n = 0; n <= 9; ++n) {
            pictures.push_back(Picture::pile(n));
        }
        for (const qreal dpr : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            for (const Picture& picture : pictures) {
                const QPixmap pixmap = cards::PictureFor(picture, dpr);
                const QSize expected =
                    pixmap.isNull() ? QSize() : pixmap.deviceIndependentSize().toSize();
                // The message names the picture and the ratio, since a bare failure inside two
                // loops would not tell which pair broke.
                QVERIFY2(ImageControl::PictureSize(picture) == expected,
                         qPrintable(QStringLiteral("kind %1 index %2 at %3")
                                        .arg(static_cast<int>(picture.kind))
                                        .arg(picture.index)
                                        .arg(dpr)));
            }
            for (int corner = 0; corner < 4; ++corner) {
                QCOMPARE(cards::CornerPicture(corner, dpr).deviceIndependentSize().toSize(),
                         QSize(cards::kCornerWidth, cards::kCornerHeight));
            }
        }
    }

    void drawsPictureFrameAndStretch() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        image.SetPicture(Picture::blank());
        image.SetBorder(true);
        QImage shot = image.grab().toImage();
        // Logical pixel (x, y) of the grab, sampled at its centre.
        auto at = [&shot](int x, int y) {
            const qreal r = shot.devicePixelRatio();
            // The half pixel keeps the sample away from the edges at fractional ratios; at ratio
            // 2, x = 73 reads device pixel 147. `shot` is captured by reference, so the same
            // helper reads the second grab once `shot` is assigned again.
            return shot.pixelColor(qFloor((x + 0.5) * r), qFloor((y + 0.5) * r));
        };
        QCOMPARE(at(0, 0), QColor(Qt::black));
        // The blank with its frame is 74 by 102, so (73, 101) is the last frame pixel and (72,
        // 100) the last one of the fill.
        QCOMPARE(at(73, 101), QColor(Qt::black));
        QCOMPARE(at(1, 1), QColor(0, 191, 0));
        QCOMPARE(at(72, 100), QColor(0, 191, 0));

        // Stretched, the blank fills the whole design size inside the frame.
        image.SetStretch(true);
        shot = image.grab().toImage();
        // Here the frame is taken from the 73 by 105 design size, which moves the last frame pixel
        // to (72, 104) and the last fill pixel to (71, 103).
        QCOMPARE((QSizeF(shot.size()) / shot.devicePixelRatio()).toSize(), QSize(73, 105));
        QCOMPARE(at(71, 103), QColor(0, 191, 0));
        QCOMPARE(at(72, 104), QColor(Qt::black));
    }

    void picturesMatchTheDevicePixelRatio() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        image.SetPicture(Picture::card(12));
        parent.show();
        // The ratio depends on the screen the window is on, so it is read after the window has
        // been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const qreal dpr = image.devicePixelRatioF();
        // Only a run with this scale factor pins the ratio to 2; other runs compare with whatever
        // ratio the control reports.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
            QCOMPARE(dpr, 2.0);
        }
        const QPixmap pixmap = image.CurrentPixmap();
        QCOMPARE(pixmap.devicePixelRatio(), dpr);
        // The pixmap grows with the ratio while the control keeps its logical size: at ratio 2 it
        // has 144 by 200 pixels for a control of 72 by 100.
        QCOMPARE(pixmap.size(), (QSizeF(72, 100) * dpr).toSize());
        QCOMPARE(image.size(), QSize(72, 100));
        QCOMPARE(image.grab().toImage().size(), (QSizeF(72, 100) * dpr).toSize());
    }

    void pressDragsOrClicks() {
        Behind behind;
        ImageControl image("x", kDesign, &behind);
        image.SetPicture(Picture::card(3));
        bool mayDrag = true;
        // The policy reads `mayDrag` by reference, so changing the variable later changes the
        // answer for the next press.
        image.SetDragPolicy([&] { return mayDrag; });
        QSignalSpy drags(&image, &ImageControl::dragStarted);
        QSignalSpy clicks(&image, &ImageControl::clicked);

        QTest::mouseClick(&image, Qt::LeftButton);
        // With dragging allowed the press already starts a drag, so the release that follows must
        // not count as a click too.
        QCOMPARE(drags.count(), 1);
        QCOMPARE(clicks.count(), 0);

        mayDrag = false;
        QTest::mouseClick(&image, Qt::LeftButton);
        QCOMPARE(drags.count(), 1);
        QCOMPARE(clicks.count(), 1);

        // Released elsewhere, or with another button: no click.
        QTest::mousePress(&image, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(&image, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        QTest::mouseClick(&image, Qt::RightButton);
        // Still the one click from before; the spies add up over the whole test and are not reset.
        QCOMPARE(clicks.count(), 1);

        // None of it reached the widget behind.
        QCOMPARE(behind.presses, 0);
    }

    // A drag is the press, every move and the release, all in the window's
    // coordinates and wherever the pointer goes; it raises no click.
    void dragReportedToTheEnd() {
        Behind behind;
        ImageControl image("x", kDesign, &behind);
        image.SetPicture(Picture::card(3));
        image.SetDragPolicy([] { return true; });
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
        QSignalSpy started(&image, &ImageControl::dragStarted);
        QSignalSpy moved(&image, &ImageControl::dragMoved);
        QSignalSpy released(&image, &ImageControl::dragReleased);
        QSignalSpy clicks(&image, &ImageControl::clicked);
        // Events go to the window, not to the control, so Qt itself picks the receiving widget.
        // The handle exists only once the window has been created, hence the show() above.
        QWindow* window = behind.windowHandle();

        const QPoint press = kDesign.topLeft() + QPoint(30, 40);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
        QCOMPARE(started.count(), 1);
        // The position is the window's (40, 60), not the (30, 40) inside the control.
        QCOMPARE(started.at(0).at(0).toPoint(), press);
        QVERIFY(image.Dragging());
        // Out over the widget behind and past the window's edge.
        for (const QPoint at : {QPoint(200, 200), QPoint(-40, 350)}) {
            QTest::mouseMove(window, at);
            QCOMPARE(moved.last().at(0).toPoint(), at);
        }
        // Another button pressed and let go meanwhile changes nothing.
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, QPoint(-40, 350));
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, QPoint(-40, 350));
        QCOMPARE(released.count(), 0);
        QCOMPARE(started.count(), 1);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 350));
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.at(0).at(0).toPoint(), QPoint(-40, 350));
        QVERIFY(!image.Dragging());
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(behind.presses, 0);
        // The pointer crossed this widget at (200, 200), yet the control kept the mouse until the
        // release.
        QCOMPARE(behind.moves, 0);

        // Taken back, the rest of the press is nothing: no release, no click.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
        image.CancelDrag();
        QTest::mouseMove(window, press + QPoint(3, 3));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, press);
        // The second press did start a drag, so this count rises, while the release and move
        // counts stay at what the first drag left.
        QCOMPARE(started.count(), 2);
        QCOMPARE(released.count(), 1);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(clicks.count(), 0);
    }

    void applyTakesEverySwitch() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        Image settings;
        settings.picture = Picture::card(40);
        settings.shown = false;
        settings.enabled = false;
        settings.draggable = true;
        settings.stretch = true;
        settings.border = true;
        settings.dragIcon = Picture::icon();
        image.Apply(settings);
        QCOMPARE(image.picture(), Picture::card(40));
        // The parent is never shown, so Shown() has to report the control's own switch; visibility
        // on screen would make the last check of this test fail.
        QVERIFY(!image.Shown());
        QVERIFY(!image.ImageEnabled());
        QVERIFY(image.Draggable());
        QVERIFY(image.Stretch());
        QVERIFY(image.Border());
        QCOMPARE(image.DragIcon(), Picture::icon());
        settings.shown = true;
        // Applied a second time with one field changed, to see that a switch can be turned back
        // on.
        image.Apply(settings);
        QVERIFY(image.Shown());
    }
};

QTEST_MAIN(ImageControlTest)
#include "image_control_test.moc"
