// SPDX-License-Identifier: MIT
// The image control on its own, and the drag payload it carries.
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
    Behind() {
        setAcceptDrops(true);
        resize(300, 300);
    }
    int presses = 0;
    int drops = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++presses; }
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        ++drops;
        e->acceptProposedAction();
    }
};

const QRect kDesign(10, 20, 73, 105);

}  // namespace

Q_DECLARE_METATYPE(shucks::DragSource)

class ImageControlTest : public QObject {
    Q_OBJECT

  private slots:
    void payloadRoundTrip() {
        QCOMPARE(EncodeControl(DragSource::deck()), QByteArray("Deck"));
        QCOMPARE(EncodeControl(DragSource::boxAt(5)), QByteArray("BoardLoc 5"));
        for (int b = 0; b < kBoxCount; ++b) {
            QVERIFY(DecodeControl(EncodeControl(DragSource::boxAt(b))) == DragSource::boxAt(b));
        }
        QVERIFY(DecodeControl("Deck") == DragSource::deck());
    }

    void payloadJunk_data() {
        QTest::addColumn<QByteArray>("payload");
        for (const char* junk : {"", "deck", "Deck ", "BoardLoc", "BoardLoc ", "BoardLoc 16",
                                 "BoardLoc -1", "BoardLoc +3", "BoardLoc 3 ", "BoardLoc 03",
                                 "BoardLoc 99999999999", "DiscardDeck", "cardback 0"}) {
            QTest::newRow(junk) << QByteArray(junk);
        }
    }

    void payloadJunk() {
        QFETCH(QByteArray, payload);
        QCOMPARE(DecodeControl(payload).kind, DragSource::Kind::Other);
    }

    void draggedControlNeedsOurTypeAndCopy() {
        QMimeData ours;
        ours.setData(kControlMimeType, "BoardLoc 7");
        // Our type alone is what another running copy's drag carries too.
        QVERIFY(!DraggedControl(&ours));
        ours.setData(kCopyMimeType, ThisCopy() + "0");
        QVERIFY(!DraggedControl(&ours));
        ours.setData(kCopyMimeType, ThisCopy());
        QVERIFY(DraggedControl(&ours) == DragSource::boxAt(7));
        QVERIFY(!ThisCopy().isEmpty());
        QMimeData text;
        text.setText("BoardLoc 7");
        QVERIFY(!DraggedControl(&text));
        QVERIFY(!DraggedControl(nullptr));
    }

    void sizeFollowsPictureUnlessStretched() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        QCOMPARE(image.geometry(), kDesign);  // no picture: its own size

        image.SetPicture(Picture::card(1));
        QCOMPARE(image.geometry(), QRect(kDesign.topLeft(), QSize(72, 100)));
        image.SetBorder(true);
        QCOMPARE(image.size(), QSize(74, 102));
        image.SetPicture(Picture::pile(0));
        QCOMPARE(image.size(), QSize(74, 122));
        image.SetStretch(true);
        QCOMPARE(image.geometry(), kDesign);
        image.SetStretch(false);
        image.SetPicture(Picture::none());
        QCOMPARE(image.geometry(), kDesign);
    }

    // The control sizes itself without drawing the picture; the size it
    // assumes must be the one the drawn pixmap has.
    void pictureSizeWithoutDrawingMatchesThePixmap() {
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
            return shot.pixelColor(qFloor((x + 0.5) * r), qFloor((y + 0.5) * r));
        };
        QCOMPARE(at(0, 0), QColor(Qt::black));
        QCOMPARE(at(73, 101), QColor(Qt::black));
        QCOMPARE(at(1, 1), QColor(0, 191, 0));
        QCOMPARE(at(72, 100), QColor(0, 191, 0));

        // Stretched, the blank fills the whole design size inside the frame.
        image.SetStretch(true);
        shot = image.grab().toImage();
        QCOMPARE((QSizeF(shot.size()) / shot.devicePixelRatio()).toSize(), QSize(73, 105));
        QCOMPARE(at(71, 103), QColor(0, 191, 0));
        QCOMPARE(at(72, 104), QColor(Qt::black));
    }

    void picturesMatchTheDevicePixelRatio() {
        QWidget parent;
        ImageControl image("x", kDesign, &parent);
        image.SetPicture(Picture::card(12));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const qreal dpr = image.devicePixelRatioF();
        if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
            QCOMPARE(dpr, 2.0);
        }
        const QPixmap pixmap = image.CurrentPixmap();
        QCOMPARE(pixmap.devicePixelRatio(), dpr);
        QCOMPARE(pixmap.size(), (QSizeF(72, 100) * dpr).toSize());
        QCOMPARE(image.size(), QSize(72, 100));
        QCOMPARE(image.grab().toImage().size(), (QSizeF(72, 100) * dpr).toSize());
    }

    void pressDragsOrClicks() {
        Behind behind;
        ImageControl image("x", kDesign, &behind);
        image.SetPicture(Picture::card(3));
        bool mayDrag = true;
        image.SetDragPolicy([&] { return mayDrag; });
        QSignalSpy drags(&image, &ImageControl::dragRequested);
        QSignalSpy clicks(&image, &ImageControl::clicked);

        QTest::mouseClick(&image, Qt::LeftButton);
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
        QCOMPARE(clicks.count(), 1);

        // None of it reached the widget behind.
        QCOMPARE(behind.presses, 0);
    }

    void dropsHandledOrSwallowed_data() {
        QTest::addColumn<bool>("handles");
        QTest::newRow("with drop handling") << true;
        QTest::newRow("without") << false;
    }

    void dropsHandledOrSwallowed() {
        QFETCH(bool, handles);
        Behind behind;
        ImageControl image("x", kDesign, &behind);
        image.SetDropHandling(handles);
        QSignalSpy dropped(&image, &ImageControl::dropped);

        const DropResult r = DeliverDrop(&image, "BoardLoc 4");
        QVERIFY(r.enter && r.move && r.drop);
        QCOMPARE(dropped.count(), handles ? 1 : 0);
        if (handles) {
            QVERIFY(dropped.at(0).at(0).value<DragSource>() == DragSource::boxAt(4));
        }
        QCOMPARE(behind.drops, 0);

        // Anything but our own drags is left to the widgets behind.
        DeliverDrop(&image, "BoardLoc 4", {-1, -1}, "text/plain");
        QCOMPARE(dropped.count(), handles ? 1 : 0);
        QCOMPARE(behind.drops, 1);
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
        QVERIFY(!image.Shown());
        QVERIFY(!image.ImageEnabled());
        QVERIFY(image.Draggable());
        QVERIFY(image.Stretch());
        QVERIFY(image.Border());
        QCOMPARE(image.DragIcon(), Picture::icon());
        settings.shown = true;
        image.Apply(settings);
        QVERIFY(image.Shown());
    }
};

QTEST_MAIN(ImageControlTest)
#include "image_control_test.moc"
