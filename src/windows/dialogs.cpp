// SPDX-License-Identifier: MIT
#include "windows/dialogs.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "files/runtime_files.h"
#include "game/cues.h"
#include "windows/assembly.h"
#include "windows/bitmap.h"
#include "windows/help_text.h"

// The resources of a static library are linked in only when referenced.
static void InitWindowResources() {
    Q_INIT_RESOURCE(windows);
}

namespace shucks::windows {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}
QRect TwipRect(int left, int top, int width, int height) {
    return {Px(left), Px(top), Px(width), Px(height)};
}

const QColor kLightGrey(192, 192, 192);
const QColor kDarkGreen(0, 64, 0);

void SetBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Window position relative to the screen the window opens on.
void PlaceOnScreen(QWidget* w, const QRect& rect) {
    const QScreen* s = w->screen();
    const QPoint origin = s != nullptr ? s->availableGeometry().topLeft() : QPoint();
    w->move(origin + rect.topLeft());
}

QPushButton* OkButton(QWidget* parent, const char* name, const QRect& rect) {
    auto* b = new QPushButton(QStringLiteral("OK"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(rect);
    return b;
}

QLabel* PictureLabel(QWidget* parent, const char* name, const QRect& rect) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(rect);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The picture into `label`, sized to the picture; without a readable
// picture (a null image) the label stays hidden and the window opens
// regardless.
void ShowPicture(QLabel* label, QImage image) {
    if (image.isNull()) {
        label->hide();
        return;
    }
    label->resize(image.size());
    // Handed over, the picture's pixels become the pixmap's without a copy.
    label->setPixmap(QPixmap::fromImage(std::move(image)));
    label->show();
}

bool IsInput(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

qsizetype LongestWord(const QString& text) {
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

QString WithShortClusters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        qsizetype keep = start;
        for (qsizetype points = 0; keep < end && points < kMaxHelpClusterCodePoints; ++points) {
            keep += (text[keep].isHighSurrogate() && keep + 1 < end) ? 2 : 1;
        }
        out.append(QStringView(text).mid(start, keep - start));
        start = end;
    }
    return out;
}

}  // namespace

const char* const kHelpMissingText =
    "The instructions could not be shown: the help file \"shucks!.hep\" is missing from the "
    "game's folder or cannot be read.";

// ---------------------------------------------------------------------------

FixedWindow::FixedWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(true);
    MakeProgramDialog(this);
}

void FixedWindow::reject() {}

void FixedWindow::Ok() {
    Finish();
}

void FixedWindow::Finish() {
    finishing_ = true;
    accept();
}

void FixedWindow::closeEvent(QCloseEvent* event) {
    // The program asks for no close button, but some window managers and
    // Qt's own Wayland title bar show one anyway: it must not play dead.
    if (!finishing_) {
        Ok();
    }
    if (finishing_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

void FixedWindow::Maximize() {
    // Without a window manager the maximized state alone does nothing.
    if (const QScreen* s = screen()) {
        setGeometry(s->availableGeometry());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

// ---------------------------------------------------------------------------

HelpForm::HelpForm(QWidget* parent) : FixedWindow(parent) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Shucks! Help "));
    SetBackground(this, kLightGrey);
    const QRect frame = TwipRect(1185, 1455, 7290, 5280);
    setFixedSize(frame.size());
    PlaceOnScreen(this, frame);

    helpbox_ = new QPlainTextEdit(this);
    helpbox_->setObjectName(QStringLiteral("helpbox"));
    helpbox_->setGeometry(TwipRect(360, 120, 6735, 4695));
    helpbox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    helpbox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    helpbox_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    helpbox_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPalette p = helpbox_->palette();
    p.setColor(QPalette::Base, kLightGrey);
    helpbox_->setPalette(p);
    helpbox_->setPlainText(QStringLiteral(" "));

    exitButton_ = OkButton(this, "Exitbutton", TwipRect(3180, 4920, 615, 315));
    connect(exitButton_, &QPushButton::clicked, this, &HelpForm::Ok);
    QWidget::setTabOrder(exitButton_, helpbox_);
    exitButton_->setFocus();
}

void HelpForm::showEvent(QShowEvent* event) {
    if (!loaded_) {
        loaded_ = true;
        LoadText();
    }
    FixedWindow::showEvent(event);
    exitButton_->setFocus();
}

void HelpForm::LoadText() {
    const files::Content file = files::ReadContent("shucks!.hep", kMaxHelpFileBytes);
    if (!file.bytes) {
        helpbox_->setPlainText(file.tooLarge ? QString::fromUtf8(kHelpTooLargeText.data(),
                                                                 kHelpTooLargeText.size())
                                             : QString::fromUtf8(kHelpMissingText));
        return;
    }
    const std::string text = BuildHelpText(*file.bytes);
    const QString shown =
        WithShortClusters(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // Breaking at word boundaries with a fall-back to anywhere takes time
    // that grows with the square of a word's length; a file with a huge
    // unbroken run is wrapped anywhere instead, which stays linear.
    helpbox_->setWordWrapMode(LongestWord(shown) > kLongHelpWord
                                  ? QTextOption::WrapAnywhere
                                  : QTextOption::WrapAtWordBoundaryOrAnywhere);
    helpbox_->setPlainText(shown);
}

// ---------------------------------------------------------------------------

AboutShu::AboutShu(QWidget* parent, BitmapAhead* ahead) : FixedWindow(parent) {
    setObjectName(QStringLiteral("AboutShu"));
    setWindowTitle(QStringLiteral("About Shucks"));
    SetBackground(this, kLightGrey);
    const QRect frame = TwipRect(1830, 435, 5790, 6540);
    setFixedSize(frame.size());
    PlaceOnScreen(this, frame);

    aboutd_ = PictureLabel(this, "aboutd", TwipRect(120, 120, 5535, 6345));
    aboutd_->hide();
    exitButton_ = OkButton(this, "Exitbutton", TwipRect(3720, 4080, 495, 315));
    exitButton_->raise();
    connect(exitButton_, &QPushButton::clicked, this, &AboutShu::Ok);
    exitButton_->setFocus();

    ShowPicture(aboutd_,
                ahead != nullptr ? ahead->Take("aboutshu.bmp") : LoadBitmap("aboutshu.bmp"));
}

// ---------------------------------------------------------------------------

EndShucks::EndShucks(QWidget* parent, CuePlayer cue) : FixedWindow(parent), cue_(std::move(cue)) {
    setObjectName(QStringLiteral("EndShucks"));
    setWindowTitle(QStringLiteral("Shucks!"));
    SetBackground(this, kLightGrey);
    const QRect frame = TwipRect(45, 2010, 6960, 5145);
    resize(frame.size());
    PlaceOnScreen(this, frame);

    endpic_ = PictureLabel(this, "endpic", TwipRect(1140, 0, 6750, 6900));
    endpic_->hide();
    endButton_ = OkButton(this, "EndButton", TwipRect(3360, 6420, 615, 315));
    endButton_->raise();
    connect(endButton_, &QPushButton::clicked, this, &EndShucks::Ok);
    endButton_->installEventFilter(this);
    endButton_->setFocus();

    ShowPicture(endpic_, LoadBitmap("artifct.bmp"));
    Maximize();
}

void EndShucks::Ok() {
    if (cue_) {
        cue_(cue::ThankYou);
    }
    Finish();
}

// A button draws itself released, and hands the drawing to the display,
// before it tells of its click; on a busy machine that put the thanks some
// milliseconds behind the release. A click of the mouse is taken at the
// release itself, and the button stays down while the thanks plays. The
// keyboard's click goes the usual way.
bool EndShucks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == endButton_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && endButton_->isDown() &&
            endButton_->rect().contains(mouse->position().toPoint())) {
            Ok();
            return true;
        }
    }
    return FixedWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

QImage VictoryPicture() {
    static const bool once = (InitWindowResources(), true);
    (void)once;
    return QImage(QStringLiteral(":/victory.png"));
}

Champpic::Champpic(QWidget* parent, UniformSource& rng, CuePlayer cue, DelayFunction delay,
                   const QImage& picture)
    : FixedWindow(parent),
      rng_(rng),
      cue_(std::move(cue)),
      delay_(delay ? std::move(delay) : DelayFunction(&Delay)),
      clip_(picture.isNull() ? VictoryPicture() : picture, 4, 4) {
    setObjectName(QStringLiteral("Champpic"));
    setWindowTitle(QStringLiteral("Duke Says \"Congratulations!  You Won!\""));
    SetBackground(this, kDarkGreen);
    const QRect frame = TwipRect(30, 345, 9525, 6795);
    resize(frame.size());
    PlaceOnScreen(this, frame);

    for (int i = 0; i < kTileCount; ++i) {
        QLabel* tile =
            PictureLabel(this, "box1", TwipRect(2100 + 1200 * (i % 4), 1560 * (i / 4), 1200, 1575));
        tile->setProperty("index", i);
        tiles_[i] = tile;
    }
    exitButton_ = OkButton(this, "exitbutton", TwipRect(4140, 6420, 615, 315));
    connect(exitButton_, &QPushButton::clicked, this, &Champpic::Ok);
    exitButton_->setFocus();

    Maximize();
}

void Champpic::Ok() {
    if (assembled_ && !busy_) {
        Finish();
    }
}

void Champpic::paintEvent(QPaintEvent* event) {
    FixedWindow::paintEvent(event);
    // The first paint shows the window is on screen; the assembly then runs
    // from the event loop, so its passes can be drawn one by one.
    if (!started_) {
        started_ = true;
        QMetaObject::invokeMethod(this, &Champpic::RunAssembly, Qt::QueuedConnection);
    }
}

bool Champpic::eventFilter(QObject* watched, QEvent* event) {
    if (busy_ && IsInput(event->type())) {
        return true;
    }
    return FixedWindow::eventFilter(watched, event);
}

void Champpic::RunAssembly() {
    busy_ = true;
    qApp->installEventFilter(this);

    AssemblySteps steps;
    steps.showCell = [this](int tile, int cell) { tiles_[tile]->setPixmap(clip_.Cell(cell)); };
    steps.repaint = [this] { repaint(); };
    steps.delay = delay_;
    Assemble(rng_, steps);
    if (cue_) {
        cue_(cue::Congrats);
    }

    // Clicks and keys the player gave while the picture was building are
    // still queued; they are taken and dropped here rather than acted on.
    QCoreApplication::processEvents();
    qApp->removeEventFilter(this);
    busy_ = false;
    assembled_ = true;
}

}  // namespace shucks::windows
