// SPDX-License-Identifier: MIT
#include "message_box.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>

#include "first_window.h"
#include "game/host.h"
#include "windows/windows.h"

namespace shucks::ui {

namespace {

QString FromView(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The engine writes its line breaks as CR LF; a lone CR would show as a
    // stray glyph in a label.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

class Box : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

    // Makes the box's window ahead of showing it. winId() would too, but it
    // also marks the box native, and a native window with a parent makes
    // every child of that parent native: the table's drag layer then lies
    // over the cards as a window of its own and takes the presses meant for
    // them.
    void MakeWindow() { create(); }
};

// A question must be answered: Escape and closing the window give no answer.
class QuestionBox final : public Box {
  public:
    using Box::Box;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

// The box sizes itself to its text; the window manager draws the title in a
// font of its own, often bold, with the window's icon and buttons beside it,
// and a short text would leave the title cut ("Moron … Box").
void MakeRoomForTitle(QMessageBox& box) {
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int needed = metrics.horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        buttons->setMinimumWidth(needed);
    }
}

void Prepare(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    windows::MakeProgramDialog(&box);
    MakeRoomForTitle(box);
}

QMessageBox::Icon IconOf(std::int16_t type) {
    switch (type) {
        case msg::Stop:
            return QMessageBox::Critical;
        case msg::Question:
            return QMessageBox::Question;
        case msg::Exclamation:
            return QMessageBox::Warning;
        default:
            return QMessageBox::NoIcon;
    }
}

// The box of `type`, ready to be shown.
std::unique_ptr<Box> MakeBox(QWidget* parent, const QString& text, const QString& title,
                             std::int16_t type) {
    std::unique_ptr<Box> box;
    if (type == msg::YesNo) {
        box = std::make_unique<QuestionBox>(QMessageBox::NoIcon, title, text,
                                            QMessageBox::Yes | QMessageBox::No, parent);
        box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        Prepare(*box);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box = std::make_unique<Box>(IconOf(type), title, text, QMessageBox::Ok, parent);
        Prepare(*box);
        box->setDefaultButton(QMessageBox::Ok);
    }
    return box;
}

constexpr std::array<std::int16_t, 4> kKinds{msg::Question, msg::Exclamation, msg::Stop,
                                             msg::YesNo};

// The first box of a run would otherwise look up the icon theme for its
// button's icon and load the bold face its title is measured in while the
// player waits for it: some 8 ms more than any later box. The box is built
// and painted into an image, never shown: no window is made for it, so
// nothing appears and nothing takes the focus.
void WarmKind(std::int16_t type) {
    // Every printable ASCII character, so that the glyphs of a message are
    // in the cache too when its box is first painted.
    QString text;
    for (char c = ' '; c <= '~'; ++c) {
        text += QLatin1Char(c);
    }
    const std::unique_ptr<Box> box = MakeBox(nullptr, text, text, type);
    box->ensurePolished();
    box->adjustSize();
    QImage canvas(box->size() * box->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(box->devicePixelRatio());
    box->render(&canvas);
}

// One kind at a time, each in its own turn of the event loop: the first
// costs some 10 ms, and a click meanwhile waits for no more than that.
void WarmKindsFrom(std::size_t next) {
    WarmKind(kKinds[next]);
    if (next + 1 < kKinds.size()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { WarmKindsFrom(next + 1); },
            Qt::QueuedConnection);
    }
}


}  // namespace

void WarmMessageBoxes() {
    for (const std::int16_t type : kKinds) {
        WarmKind(type);
    }
}

void WarmMessageBoxesAfterFirstWindow() {
    AfterFirstWindow([] { WarmKindsFrom(0); });
}

std::int16_t ShowMessageBox(QWidget* parent, std::string_view text, std::string_view title,
                            std::int16_t type) {
    const std::unique_ptr<Box> box = MakeBox(parent, FromView(text), FromView(title), type);
    return AnswerMessageBox(*box, type);
}

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, std::string_view text,
                                             std::string_view title, std::int16_t type) {
    std::unique_ptr<Box> box = MakeBox(parent, FromView(text), FromView(title), type);
    box->ensurePolished();
    box->adjustSize();
    // Made now, while the cue plays, the window is out of the way of the
    // box coming up: on a busy machine the box came 1 to 3 ms sooner after
    // its cue (median).
    box->MakeWindow();
    return box;
}

std::int16_t AnswerMessageBox(QMessageBox& box, std::int16_t type) {
    box.exec();
    if (type == msg::YesNo) {
        return box.clickedButton() == box.button(QMessageBox::Yes) ? msg::Yes : msg::No;
    }
    return msg::Ok;
}

}  // namespace shucks::ui
