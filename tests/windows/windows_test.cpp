// SPDX-License-Identifier: MIT
// The four secondary windows, driven as a player would: each test opens a
// window modally and clicks its OK button once the window is up.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/random.h"
#include "windows/assembly.h"
#include "windows/bitmap.h"
#include "windows/dialogs.h"
#include "windows/windows.h"

using namespace shucks;
using namespace shucks::windows;

namespace {

// Relative names land in the temporary folder that init() makes current. The file is closed on
// return, so a window opened next reads all of its bytes. A failed check here records the failure
// but returns from this helper alone, not from the test that called it.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Red grows to the right, green downwards, and blue mixes both positions, so a picture that is
// flipped, shifted or has its rows out of order does not compare equal to the right one.
QImage TestPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF));
        }
    }
    return img;
}

// Qt's writer stores the bottom row first, with 24 bits a pixel for an RGB32 image and 8 bits with
// a colour table for an indexed one. TopDown() and the truncation rows build on that layout.
QByteArray BmpBytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

// A valid bitmap header that declares a picture far too large to decode.
QByteArray HugeBmpHeader() {
    QByteArray b = BmpBytes(TestPicture(4, 4));
    // Stores the value with its lowest byte first, as bitmap headers hold their numbers.
    auto put32 = [&b](int at, qint32 v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    // 100000 by 100000 is ten thousand million pixels, while the bytes that follow are still those
    // of the 4 by 4 picture.
    put32(18, 100000);  // width
    put32(22, 100000);  // height
    return b;
}

// Once a modal window is up and `ready` says so, runs `inspect` on it and
// clicks the button named `ok`. Tries again every few milliseconds, so a
// click the window ignored is repeated.
class Closer : public QObject {
  public:
    // Make it before the call that opens the window: that call blocks, and the timer fires from
    // the event loop the window runs. The object, and whatever `inspect` captures by reference,
    // must last until the call returns.
    Closer(QString ok, std::function<void(QWidget*)> inspect = {},
           std::function<bool(QWidget*)> ready = {})
        : ok_(std::move(ok)), inspect_(std::move(inspect)), ready_(std::move(ready)) {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start();
    }

  private:
    void Tick() {
        QWidget* w = QApplication::activeModalWidget();
        // Before the window is up, or while `ready` still refuses it, this tick does nothing and
        // the next one looks again.
        if (w == nullptr || !w->isVisible() || (ready_ && !ready_(w))) {
            return;
        }
        // The count goes up before `inspect` runs. If `inspect` handles events itself and the
        // timer fires again meanwhile, that inner tick does not start a second inspection.
        if (inspections_++ == 0 && inspect_) {
            inspect_(w);
        }
        // A name that matches no button means no click, which leaves the closing to `inspect`.
        if (auto* b = w->findChild<QPushButton*>(ok_)) {
            QTest::mouseClick(b, Qt::LeftButton);
        }
    }
    QString ok_;
    std::function<void(QWidget*)> inspect_;
    std::function<bool(QWidget*)> ready_;
    QTimer timer_;
    int inspections_ = 0;
};

// For use as `ready`: a victory window counts once its picture is assembled, any other window at
// once.
bool Finished(QWidget* w) {
    auto* c = qobject_cast<Champpic*>(w);
    return c == nullptr || c->Assembled();
}

// Looks at the flags the window asks for, not at what a window manager draws; some draw a close
// button all the same.
bool NoFrameButtons(const QWidget* w) {
    const Qt::WindowFlags f = w->windowFlags();
    return !(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
}

// Opens the help window, copies the text of its box before OK is clicked, and returns it.
// ShowHelp() blocks until that click, so the text is filled in by then. The box hands back line
// ends as "\n", so each kEnd of the help text reads as "\n\n" here.
QString HelpShown() {
    QString text;
    Closer closer("Exitbutton", [&text](QWidget* w) {
        text = w->findChild<QPlainTextEdit*>("helpbox")->toPlainText();
    });
    ShowHelp(nullptr);
    return text;
}

// The tiles share one object name and are told apart by their "index" property. The result is in
// index order, with null where no label claimed the place, so callers check for null first.
std::vector<QLabel*> Tiles(QWidget* w) {
    std::vector<QLabel*> tiles(16, nullptr);
    for (QLabel* l : w->findChildren<QLabel*>("box1")) {
        const int i = l->property("index").toInt();
        if (i >= 0 && i < 16) {
            tiles[static_cast<std::size_t>(i)] = l;
        }
    }
    return tiles;
}

// Each tile shows its own cell, pixel for pixel the matching part of the picture.
void CheckComplete(QWidget* w, const QImage& picture) {
    auto* c = qobject_cast<Champpic*>(w);
    QVERIFY(c != nullptr);
    const std::vector<QLabel*> tiles = Tiles(w);
    for (int i = 0; i < 16; ++i) {
        QVERIFY(tiles[i] != nullptr);
        const QPixmap shown = tiles[i]->pixmap();
        // The first comparison is against the window's own cells. The second goes back to the
        // source picture, so cells cut at the wrong place are caught too.
        QVERIFY2(PictureClip::SameCell(shown, c->Clip().Cell(i)), qPrintable(QString::number(i)));
        // Four columns of 80 and four rows of 105 make up the 320 by 420 picture. Tile 6 is column
        // 2, row 1, and so starts at (160, 105).
        const QImage expected = picture.copy((i % 4) * 80, (i / 4) * 105, 80, 105)
                                    .convertToFormat(QImage::Format_RGB32);
        // Both sides are brought to one format, because images of different formats do not compare
        // equal even with the same colours.
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), expected);
    }
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the slot of the same name. init() and cleanup() go around each run, so every row starts in an
// empty folder of its own.
class WindowsTest : public QObject {
    Q_OBJECT

    // The same 24-bit bitmap stored top row first, as some programs write
    // them: a negative height, and the rows in the other order.
    static QByteArray TopDown(const QByteArray& bottomUp) {
        // Plain char may be signed; without the cast a byte of 0x80 or more would spread its sign
        // over the other bytes when they are joined.
        const auto at = [&](int i) { return static_cast<unsigned char>(bottomUp.at(i)); };
        const int offset = at(10) | at(11) << 8 | at(12) << 16 | at(13) << 24;
        // Takes the two low bytes of each, so sides are limited to 65535.
        const int width = at(18) | at(19) << 8;
        const int height = at(22) | at(23) << 8;
        // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, stored as 16.
        const int stride = (width * 3 + 3) / 4 * 4;
        QByteArray out = bottomUp;
        const qint32 negative = -height;
        for (int i = 0; i < 4; ++i) {
            // Shifts an unsigned copy, so the bits of the negative number come out as they are: -7
            // is written F9 FF FF FF.
            out[22 + i] = static_cast<char>((static_cast<quint32>(negative) >> (8 * i)) & 0xFF);
        }
        for (int y = 0; y < height; ++y) {
            // Reads from the untouched input, not from `out`, whose rows are already being
            // replaced. With 7 rows, row 0 receives row 6.
            out.replace(offset + y * stride, stride,
                        bottomUp.mid(offset + (height - 1 - y) * stride, stride));
        }
        return out;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Remembered before the change of folder, so that cleanup() can go back.
        home_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_->path()));
    }
    void cleanup() {
        // Leave the folder before it is removed: some systems refuse to delete the current one,
        // and the next init() asks for the current path again.
        QDir::setCurrent(home_);
        dir_.reset();
    }

    // Plain 24-bit bitmaps take a quicker way than Qt's reader; whichever
    // way a file goes, the picture must be the one Qt reads from it.
    void bitmapsReadAsQtReadsThem_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The widths leave rows with one, two or three bytes of padding: 5 pixels need one, 6 need
        // two, 3 need three.
        for (const QSize size :
             {QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(5, 7), QSize(6, 1), QSize(369, 423)}) {
            QImage picture = TestPicture(size.width(), size.height());
            // Different values across and down, so that swapping or dropping them shows.
            picture.setDotsPerMeterX(3780);
            picture.setDotsPerMeterY(2835);
            const QByteArray bytes = BmpBytes(picture);
            // Guards the table itself: if the writer chose another depth, these rows would no
            // longer test the quick way.
            QCOMPARE(bytes.at(28), char(24));  // what the quick way is for
            QTest::addRow("%dx%d", size.width(), size.height()) << bytes;
        }
        const QImage indexed = TestPicture(9, 4).convertToFormat(QImage::Format_Indexed8);
        QTest::addRow("8 bits") << BmpBytes(indexed);
        QTest::addRow("top-down") << TopDown(BmpBytes(TestPicture(5, 7)));
    }

    void bitmapsReadAsQtReadsThem() {
        QFETCH(QByteArray, bytes);
        WriteFile("aboutshu.bmp", bytes);
        const QImage ours = windows::LoadBitmap("aboutshu.bmp");
        const QImage qt = QImage::fromData(bytes, "BMP");
        // Where Qt reads no picture, ours must be null as well, and nothing more can be compared.
        QCOMPARE(ours.isNull(), qt.isNull());
        if (qt.isNull()) {
            return;
        }
        QCOMPARE(ours.format(), qt.format());
        QCOMPARE(ours.size(), qt.size());
        QVERIFY(ours == qt);
        // The resolution is compared by itself, as it is not part of the pixels.
        QCOMPARE(ours.dotsPerMeterX(), qt.dotsPerMeterX());
        QCOMPARE(ours.dotsPerMeterY(), qt.dotsPerMeterY());
    }

    // A bitmap cut short in its pixels shows no picture rather than rows of
    // whatever memory the reader had; cut inside the headers, the same.
    void truncatedBitmapsShowNoPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray rgb = BmpBytes(TestPicture(40, 30));
        const QByteArray indexed =
            BmpBytes(TestPicture(40, 30).convertToFormat(QImage::Format_Indexed8));
        // 40 pixels take 120 bytes, which needs no padding, so the one missing byte belongs to a
        // pixel.
        QTest::addRow("24 bits, last row short") << rgb.left(rgb.size() - 1);
        QTest::addRow("24 bits, half the rows") << rgb.left(rgb.size() / 2);
        QTest::addRow("8 bits, half the rows") << indexed.left(indexed.size() / 2);
        // Turning the rows round keeps the size, so half of `rgb` is half of this file too.
        QTest::addRow("top-down, half the rows") << TopDown(rgb).left(rgb.size() / 2);
        // 30 bytes reach past the width and height but not to the end of the headers.
        QTest::addRow("inside the headers") << rgb.left(30);
    }
    void truncatedBitmapsShowNoPicture() {
        QFETCH(QByteArray, bytes);
        WriteFile("aboutshu.bmp", bytes);
        QVERIFY(windows::LoadBitmap("aboutshu.bmp").isNull());
    }

    // A picture read ahead is the one the file held then, and is handed out
    // once: asked for again, or by another name, the file is read as it is
    // now. A file missing then is no picture, and no wait.
    void pictureReadAheadIsTakenOnce() {
        // The two pictures differ in size, so one can't pass for the other.
        const QByteArray first = BmpBytes(TestPicture(5, 7));
        const QByteArray second = BmpBytes(TestPicture(3, 2));
        WriteFile("aboutshu.bmp", first);
        WriteFile("artifct.bmp", second);
        {
            windows::BitmapAhead ahead("aboutshu.bmp");
            // Asking for another name reads that file and still leaves the picture read ahead to
            // be taken next.
            QVERIFY(ahead.Take("artifct.bmp") == QImage::fromData(second, "BMP"));
            const QImage taken = ahead.Take("aboutshu.bmp");
            // Without this, two null images would compare equal and the next check would pass with
            // no picture at all.
            QVERIFY(!taken.isNull());
            QVERIFY(taken == QImage::fromData(first, "BMP"));
            // Changed after the picture was taken, so the next Take() shows whether the file is
            // read again.
            WriteFile("aboutshu.bmp", second);
            QVERIFY(ahead.Take("aboutshu.bmp") == QImage::fromData(second, "BMP"));
        }
        {
            windows::BitmapAhead missing("absent.bmp");
            QVERIFY(missing.Take("absent.bmp").isNull());
        }
        // Made and dropped untaken: the read under way is waited for.
        { windows::BitmapAhead dropped("aboutshu.bmp"); }
    }

    void helpShowsTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a, empty, b") << QByteArray("a\r\n\r\nb") << QString("a\n\n\n\nb\n\n");
        QTest::newRow("unix lines") << QByteArray("one\ntwo\n") << QString("one\n\ntwo\n\n");
        // An empty file gives an empty box, unlike a missing one, which gives kHelpMissingText.
        QTest::newRow("empty file replaces the space") << QByteArray() << QString();
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9") << QString::fromUtf8("caf\xC3\xA9\n\n");
        QTest::newRow("windows-1252")
            << QByteArray("\x93hi\x94 caf\xE9")
            << QString::fromUtf8("\xE2\x80\x9Chi\xE2\x80\x9D caf\xC3\xA9\n\n");
    }
    void helpShowsTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        WriteFile("shucks!.hep", file);
        QCOMPARE(HelpShown(), shown);
    }

    void helpWithoutItsFile() {
        QCOMPARE(HelpShown(), QString::fromUtf8(kHelpMissingText));
        QVERIFY(QDir().mkdir("shucks!.hep"));  // a folder is no help file either
        QCOMPARE(HelpShown(), QString::fromUtf8(kHelpMissingText));
    }

    void helpFoundWhateverItsCase() {
        // Matters where file names are case sensitive: the window asks for its own spelling and
        // still has to find this one.
        WriteFile("SHUCKS!.HEP", "upper");
        QCOMPARE(HelpShown(), QString("upper\n\n"));
    }

    void helpIsReadAfreshAndKeepsNoTyping() {
        WriteFile("shucks!.hep", "first");
        {
            // The block ends `typer` before HelpShown() makes its own Closer. With both alive, the
            // older timer could click OK before the text was copied.
            bool typed = false;
            Closer typer("Exitbutton", [&typed](QWidget* w) {
                auto* box = w->findChild<QPlainTextEdit*>("helpbox");
                box->setFocus();
                QTest::keyClicks(box, "typed by the player");
                // Proves that the keys reached the box; otherwise the check for left-over typing
                // below would mean nothing.
                typed = box->toPlainText().contains("typed");
            });
            ShowHelp(nullptr);
            QVERIFY(typed);
        }
        // The file is unchanged here, so any trace of the typing would have to come from the
        // earlier window.
        QCOMPARE(HelpShown(), QString("first\n\n"));
        WriteFile("shucks!.hep", "second");
        QCOMPARE(HelpShown(), QString("second\n\n"));
    }

    // Wrapping at word boundaries slows down without bound on a huge word.
    void helpWrapsHugeWordsAnywhere_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("mode");
        QTest::newRow("prose") << QByteArray("Drag each card into a box.\n")
                               << int(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTest::newRow("huge word") << QByteArray(100000, 'w') << int(QTextOption::WrapAnywhere);
    }
    void helpWrapsHugeWordsAnywhere() {
        QFETCH(QByteArray, file);
        QFETCH(int, mode);
        WriteFile("shucks!.hep", file);
        // No wrap mode has this value, so the test also fails if the window was never inspected.
        int shownMode = -1;
        Closer closer("Exitbutton", [&shownMode](QWidget* w) {
            shownMode = int(w->findChild<QPlainTextEdit*>("helpbox")->wordWrapMode());
        });
        ShowHelp(nullptr);
        QCOMPARE(shownMode, mode);
    }

    void helpWindowLayout() {
        WriteFile("shucks!.hep", "x");
        // A failed check inside the lambda returns from the lambda alone. `seen` covers the other
        // case, where it did not run at all.
        bool seen = false;
        Closer closer("Exitbutton", [&seen](QWidget* w) {
            seen = true;
            QCOMPARE(w->objectName(), QString("HelpForm"));
            QCOMPARE(w->windowTitle(), QString("Shucks! Help "));
            QCOMPARE(w->size(), QSize(486, 352));
            // Equal smallest and largest sizes mean that the window can't be resized.
            QCOMPARE(w->minimumSize(), w->maximumSize());
            QVERIFY(NoFrameButtons(w));
            QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 192, 192));
            auto* box = w->findChild<QPlainTextEdit*>("helpbox");
            QVERIFY(box != nullptr);
            QCOMPARE(box->geometry(), QRect(24, 8, 449, 313));
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QVERIFY(!box->isReadOnly());
            QCOMPARE(box->palette().color(QPalette::Base), QColor(192, 192, 192));
            auto* ok = w->findChild<QPushButton*>("Exitbutton");
            QVERIFY(ok != nullptr);
            QCOMPARE(ok->text(), QString("OK"));
            QCOMPARE(ok->geometry(), QRect(212, 328, 41, 21));
            // Focus starts on OK, so the keyboard can close the window at once, and Tab then leads
            // to the text.
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(ok));
            QTest::keyClick(ok, Qt::Key_Tab);
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(box));
        });
        ShowHelp(nullptr);
        QVERIFY(seen);
    }

    // Escape leaves every window open; a close from outside (a close button
    // that the window manager shows all the same) does what OK does.
    void closeDoesWhatOkDoes_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("help") << "help";
        QTest::newRow("about") << "about";
        QTest::newRow("farewell") << "farewell";
        QTest::newRow("victory") << "victory";
    }
    void closeDoesWhatOkDoes() {
        QFETCH(QString, window);
        std::function<void()> show;
        SplitMixSource rng(3);
        // Takes the place of the real delay so that the assembly runs without pauses.
        auto instant = [](double) {};
        // Cues played, and whether the window was still open at each.
        std::vector<std::pair<std::string, bool>> cues;
        auto cue = [&cues](std::string_view file) {
            const QWidget* w = QApplication::activeModalWidget();
            // Notes at the moment of the cue whether the window is still on screen, which could
            // not be told afterwards.
            cues.emplace_back(std::string(file), w != nullptr && w->isVisible());
        };
        if (window == "help") {
            show = [] { ShowHelp(nullptr); };
        } else if (window == "about") {
            show = [] { ShowAbout(nullptr); };
        } else if (window == "farewell") {
            show = [&cue] { ShowFarewell(nullptr, cue); };
        } else {
            show = [&rng, instant, &cue] {
                // Built directly, where the delay can be passed in.
                Champpic w(nullptr, rng, cue, instant);
                w.exec();
            };
        }
        // These start out false, so a window that was never inspected fails the checks at the end.
        bool stayed = false;
        bool cameBack = false;
        bool dialog = false;
        bool closed = false;
        std::size_t cuesBeforeClose = 0;
        // No OK button is clicked: only the close can end the window.
        Closer closer(
            QStringLiteral("no such button"),
            [&](QWidget* w) {
                QTest::keyClick(w, Qt::Key_Escape);
                stayed = w->isVisible();
                dialog = (w->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog;
                // A window manager may minimize it all the same; a modal
                // window hidden that way would leave nothing to click.
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
                // Gives the change of state, and the window's answer to it, several turns of the
                // event loop to take effect. The Closer's timer may fire in here; its count keeps
                // this inspection from starting again.
                for (int i = 0; i < 5; ++i) {
                    QCoreApplication::processEvents();
                }
                cameBack = w->isVisible() && !w->isMinimized();
                // Splits off what was played up to now, such as the cue of the finished victory
                // picture, from what the close itself plays.
                cuesBeforeClose = cues.size();
                closed = w->close();
                if (!closed) {
                    // Left open: its own button ends the test, which fails below.
                    for (QPushButton* b : w->findChildren<QPushButton*>()) {
                        // Without this the modal call would not return and the test would hang
                        // instead of failing.
                        b->click();
                    }
                }
            },
            Finished);
        show();
        QVERIFY(stayed);
        QVERIFY(dialog);
        QVERIFY(cameBack);
        QVERIFY(closed);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The farewell's close says thank you first, as its OK does; the
        // others play nothing more.
        const std::vector<std::pair<std::string, bool>> after(
            cues.begin() + static_cast<std::ptrdiff_t>(cuesBeforeClose), cues.end());
        if (window == "farewell") {
            // Exactly one cue, played while the window was still visible.
            QCOMPARE(after, (std::vector<std::pair<std::string, bool>>{{"Thankyou.wav", true}}));
        } else {
            QVERIFY(after.empty());
        }
    }

    // Where the toolkit would draw a title bar with minimize and maximize
    // buttons, a window draws its own: the whole title, no buttons, and
    // its contents moved down to make room.
    void ownTitleBar() {
        bool aboutSeen = false;
        QRect okBefore;
        Closer closer("Exitbutton", [&](QWidget* w) {
            aboutSeen = true;
            auto* strip = w->findChild<QWidget*>("titleStrip");
            QVERIFY(strip != nullptr);
            QVERIFY(strip->isVisible());
            QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
            QCOMPARE(strip->geometry().topLeft(), QPoint(0, 0));
            QCOMPARE(strip->width(), w->width());
            auto* ok = w->findChild<QPushButton*>("Exitbutton");
            // Moved down by the height of the strip and not sideways.
            QCOMPARE(ok->geometry(), okBefore.translated(0, strip->height()));
            // 6540 / 15 is 436, the height of the window without the strip.
            QCOMPARE(w->height(), 6540 / 15 + strip->height());
            QVERIFY(NoFrameButtons(w));
        });
        {
            AboutShu about(nullptr);
            // Has to be read before DrawOwnTitleBar() moves the button.
            okBefore = about.findChild<QPushButton*>("Exitbutton")->geometry();
            DrawOwnTitleBar(&about);
            about.exec();
        }
        QVERIFY(aboutSeen);

        // A laid-out box: the strip above its layout, wide enough for the title.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Moron ALERT Box"),
                        QStringLiteral("Oh"), QMessageBox::Ok);
        DrawOwnTitleBar(&box);
        bool boxSeen = false;
        // The timer fires once box.exec() runs its event loop, which is the only place where code
        // can reach the open box.
        QTimer::singleShot(0, &box, [&] {
            // Handles events until the box is up, as the timer may fire before it is shown.
            QTRY_VERIFY(box.isVisible());
            boxSeen = true;
            auto* strip = box.findChild<QWidget*>("titleStrip");
            QVERIFY(strip != nullptr);
            QVERIFY(strip->isVisible());
            QFont bold = box.font();
            bold.setBold(true);
            // Measured in bold, with the height of the strip added as room beside the title.
            QVERIFY(box.width() >= QFontMetrics(bold).horizontalAdvance(box.windowTitle()) +
                                       strip->height());
            QCOMPARE(strip->width(), box.width());
            // The text and the button lie below it.
            for (QWidget* child : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // Hidden children are skipped, since they cover nothing.
                if (child != strip && child->isVisible()) {
                    QVERIFY2(child->geometry().top() >= strip->height(),
                             qPrintable(child->metaObject()->className()));
                }
            }
            // Ends box.exec(), which would otherwise wait for a player.
            box.button(QMessageBox::Ok)->click();
        });
        box.exec();
        QVERIFY(boxSeen);
    }

    void picturesLoad_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shown");
        const QByteArray good = BmpBytes(TestPicture(100, 60));
        // Each window gets the same set of files: a good one, one whose name is in capitals, and
        // five that must leave the picture out without stopping the window from opening.
        for (const char* w : {"about", "farewell"}) {
            const QString file = QString(w) == "about" ? "aboutshu.bmp" : "artifct.bmp";
            QTest::addRow("%s good", w) << w << file << good << true;
            QTest::addRow("%s other case", w) << w << file.toUpper() << good << true;
            // An empty name tells the test to write no file.
            QTest::addRow("%s missing", w) << w << QString() << QByteArray() << false;
            // Begins with the two letters of a bitmap, but what follows is no header.
            QTest::addRow("%s garbage", w)
                << w << file << QByteArray("BM not a bitmap at all") << false;
            QTest::addRow("%s empty", w) << w << file << QByteArray() << false;
            QTest::addRow("%s huge", w) << w << file << HugeBmpHeader() << false;
            QTest::addRow("%s png", w) << w << file << QByteArray("\x89PNG\r\n\x1A\n") << false;
        }
    }
    void picturesLoad() {
        QFETCH(QString, window);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shown);
        if (!file.isEmpty()) {
            WriteFile(file, bytes);
        }
        const bool about = window == "about";
        bool seen = false;
        Closer closer(about ? "Exitbutton" : "EndButton", [&](QWidget* w) {
            seen = true;
            auto* pic = w->findChild<QLabel*>(about ? "aboutd" : "endpic");
            QVERIFY(pic != nullptr);
            // When no picture could be read, the label is hidden rather than shown empty.
            QCOMPARE(pic->isVisible(), shown);
            if (shown) {
                QCOMPARE(pic->pos(), about ? QPoint(8, 8) : QPoint(76, 0));
                QCOMPARE(pic->size(), QSize(100, 60));
                QCOMPARE(pic->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                         TestPicture(100, 60));
            }
        });
        if (about) {
            ShowAbout(nullptr);
        } else {
            ShowFarewell(nullptr, {});
        }
        QVERIFY(seen);
    }

    void aboutReadsThePictureAtEachOpening() {
        QSize sizes[2];
        for (QSize& s : sizes) {
            Closer closer("Exitbutton", [&s](QWidget* w) {
                s = w->findChild<QLabel*>("aboutd")->pixmap().size();
            });
            ShowAbout(nullptr);
            // Written after the first opening, so the first finds no file, with a picture size of
            // 0 by 0, and the second finds 30 by 20. A picture kept from the first opening would
            // fail here.
            WriteFile("aboutshu.bmp", BmpBytes(TestPicture(30, 20)));
        }
        QCOMPARE(sizes[0], QSize(0, 0));
        QCOMPARE(sizes[1], QSize(30, 20));
    }

    void aboutWindowLayout() {
        // At (8, 8) this size reaches to (377, 431) and so lies under the whole OK button, which
        // the last check in the lambda relies on.
        WriteFile("aboutshu.bmp", BmpBytes(TestPicture(369, 423)));
        bool seen = false;
        Closer closer("Exitbutton", [&seen](QWidget* w) {
            seen = true;
            QCOMPARE(w->objectName(), QString("AboutShu"));
            QCOMPARE(w->windowTitle(), QString("About Shucks"));
            QCOMPARE(w->size(), QSize(386, 436));
            QCOMPARE(w->minimumSize(), w->maximumSize());
            QVERIFY(NoFrameButtons(w));
            QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 192, 192));
            auto* ok = w->findChild<QPushButton*>("Exitbutton");
            QCOMPARE(ok->text(), QString("OK"));
            QCOMPARE(ok->geometry(), QRect(248, 272, 33, 21));
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(ok));
            // The button lies over the picture and can be clicked there.
            QCOMPARE(w->childAt(ok->geometry().center()), static_cast<QWidget*>(ok));
        });
        ShowAbout(nullptr);
        QVERIFY(seen);
    }

    void farewellThanksBeforeClosing() {
        std::vector<std::string> cues;
        bool openDuringCue = false;
        QRect available;
        bool seen = false;
        Closer closer("EndButton", [&](QWidget* w) {
            seen = true;
            available = w->screen()->availableGeometry();
            QCOMPARE(w->objectName(), QString("EndShucks"));
            QCOMPARE(w->windowTitle(), QString("Shucks!"));
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            // The outer frame fills the screen's free area exactly, leaving out task bars and the
            // like.
            QCOMPARE(w->frameGeometry(), available);
            QVERIFY(NoFrameButtons(w));
            auto* ok = w->findChild<QPushButton*>("EndButton");
            QCOMPARE(ok->text(), QString("OK"));
            QCOMPARE(ok->geometry(), QRect(224, 428, 41, 21));
            QCOMPARE(w->focusWidget(), static_cast<QWidget*>(ok));
            // Opening the window plays nothing; the cue belongs to OK.
            QVERIFY(cues.empty());
        });
        ShowFarewell(nullptr, [&](std::string_view file) {
            cues.emplace_back(file);
            QWidget* w = QApplication::activeModalWidget();
            // Runs inside the cue, so it shows that the window waits for the sound before it
            // closes.
            openDuringCue = w != nullptr && w->objectName() == "EndShucks" && w->isVisible();
        });
        QVERIFY(seen);
        QCOMPARE(cues, std::vector<std::string>{"Thankyou.wav"});
        QVERIFY(openDuringCue);
    }

    // The thanks is heard at the release of the OK that closes the window,
    // ahead of the button drawing itself released; a release off the button
    // is no click, and the keyboard's click still thanks once.
    void farewellThanksAtTheReleaseOfItsOk_data() {
        QTest::addColumn<QString>("how");
        // Whether the button still counts as pressed while the cue plays: it does for a mouse
        // click, but not for the space key.
        QTest::addColumn<bool>("downDuringCue");
        QTest::addRow("click") << "click" << true;
        QTest::addRow("space") << "space" << false;
        QTest::addRow("released off the button, then a click") << "off" << true;
    }
    void farewellThanksAtTheReleaseOfItsOk() {
        QFETCH(QString, how);
        QFETCH(bool, downDuringCue);
        QPushButton* ok = nullptr;
        std::vector<bool> downAtCue;
        // Empty until the release off the button has been tried. That also tells the next tick to
        // go on to a real click.
        std::optional<std::size_t> cuesAfterOff;
        // A timer of its own instead of a Closer, because the press and the release have to be
        // sent apart and the way of clicking changes with the row.
        QTimer driver;
        driver.setInterval(5);
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr || !w->isVisible()) {
                return;
            }
            ok = w->findChild<QPushButton*>("EndButton");
            QVERIFY(ok != nullptr);
            if (how == "space") {
                QTest::keyClick(ok, Qt::Key_Space);
            } else if (how == "off" && !cuesAfterOff) {
                QTest::mousePress(ok, Qt::LeftButton);
                // Five pixels past the right edge and five above the top, so the release falls
                // outside the button.
                QTest::mouseRelease(ok, Qt::LeftButton, {}, QPoint(ok->width() + 5, -5));
                cuesAfterOff = downAtCue.size();
                // The window must still be up, or the click that follows would have nothing to
                // hit.
                QVERIFY(w->isVisible());
            } else {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        driver.start();
        ShowFarewell(nullptr, [&](std::string_view file) {
            QCOMPARE(file, std::string_view("Thankyou.wav"));
            downAtCue.push_back(ok != nullptr && ok->isDown());
        });
        // Comparing whole lists checks two things at once: the cue played exactly once, and the
        // button was in the expected state.
        QCOMPARE(downAtCue, std::vector<bool>{downDuringCue});
        if (how == "off") {
            QCOMPARE(cuesAfterOff, std::optional<std::size_t>(0));
        }
    }

    void victoryAssemblesThePicture() {
        const QImage picture = VictoryPicture();
        QCOMPARE(picture.size(), QSize(320, 420));
        SplitMixSource rng(2024);
        std::vector<std::string> cues;
        bool seen = false;
        Closer closer(
            "exitbutton",
            [&](QWidget* w) {
                seen = true;
                QCOMPARE(w->objectName(), QString("Champpic"));
                QCOMPARE(w->windowTitle(), QString("Duke Says \"Congratulations!  You Won!\""));
                QCOMPARE(w->palette().color(QPalette::Window), QColor(0, 64, 0));
                QVERIFY(w->windowState() & Qt::WindowMaximized);
                QCOMPARE(w->frameGeometry(), w->screen()->availableGeometry());
                QVERIFY(NoFrameButtons(w));
                const std::vector<QLabel*> tiles = Tiles(w);
                for (int i = 0; i < 16; ++i) {
                    QVERIFY(tiles[i] != nullptr);
                    // Rows are 104 apart while tiles are 105 high, so each row shares one line of
                    // pixels with the row above. Columns are 80 apart and just touch.
                    QCOMPARE(tiles[i]->geometry(),
                             QRect(140 + 80 * (i % 4), 104 * (i / 4), 80, 105));
                }
                auto* ok = w->findChild<QPushButton*>("exitbutton");
                QCOMPARE(ok->text(), QString("OK"));
                QCOMPARE(ok->geometry(), QRect(276, 428, 41, 21));
                CheckComplete(w, picture);
                // By the time the picture is complete the cue has played, once.
                QCOMPARE(cues, std::vector<std::string>{"congrats.wav"});
            },
            Finished);
        ShowVictory(nullptr, rng, [&](std::string_view f) { cues.emplace_back(f); });
        QVERIFY(seen);
        // Closing the window adds no further cue.
        QCOMPARE(cues.size(), std::size_t{1});
    }

    // Clicks and keys during the assembly, OK included, do nothing; the cue
    // plays with the window still open and the picture complete.
    void victoryIgnoresInputWhileAssembling() {
        SplitMixSource rng(5);
        int delays = 0;
        bool busySeen = false;
        bool openAtCue = false;
        bool closedEarly = true;
        // Declared ahead of the lambdas, which use it by reference, and filled before exec(). They
        // must not be called while the window is still being constructed, when this is null.
        std::unique_ptr<Champpic> w;
        auto delay = [&](double s) {
            // The input is tried in the first pause alone, when the assembly is sure to be under
            // way; later pauses just wait.
            if (delays++ == 0) {
                busySeen = w->Busy();
                auto* ok = w->findChild<QPushButton*>("exitbutton");
                QTest::mouseClick(ok, Qt::LeftButton);
                QTest::keyClick(ok, Qt::Key_Space);
                QTest::keyClick(w.get(), Qt::Key_Escape);
                // Nor does a close from outside end it before its time.
                closedEarly = w->close();
            }
            // Waits for real, so the window goes through the assembly at its normal pace.
            Delay(s);
        };
        const QImage picture = TestPicture(320, 420);
        w = std::make_unique<Champpic>(
            nullptr, rng,
            [&](std::string_view) {
                // The cue comes from inside the window, so both checks see the state at that very
                // moment.
                openAtCue = w->isVisible();
                CheckComplete(w.get(), picture);
            },
            delay, picture);
        // Its clicks start once the assembly is done, so the early ones are those sent from
        // `delay`.
        Closer closer("exitbutton", {}, Finished);
        w->exec();
        QVERIFY(busySeen);
        QVERIFY(!closedEarly);
        QVERIFY(delays >= 1);
        QVERIFY(openAtCue);
        QVERIFY(w->Assembled());
        QVERIFY(!w->Busy());
    }

    // Every won game starts from empty tiles; the generator runs on.
    void secondWinStartsEmpty() {
        // Made outside the loop: the second window goes on with the generator where the first left
        // it, instead of repeating the same draws.
        SplitMixSource rng(11);
        const QImage picture = TestPicture(320, 420);
        for (int round = 0; round < 2; ++round) {
            Champpic w(
                nullptr, rng, {}, [](double) {}, picture);
            // Checked before exec(), so nothing has been assembled yet and any picture would be
            // left over from the round before.
            for (QLabel* tile : Tiles(&w)) {
                QVERIFY(tile->pixmap().isNull());
            }
            // Made anew in each round, so it is gone before the next window is built.
            Closer closer("exitbutton", {}, Finished);
            w.exec();
            // The window object outlives its closing, so its tiles can still be read.
            CheckComplete(&w, picture);
        }
    }

  private:
    // Held by pointer so that cleanup() can delete the folder and init() can make a new one for
    // the next run.
    std::unique_ptr<QTemporaryDir> dir_;
    QString home_;
};

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
