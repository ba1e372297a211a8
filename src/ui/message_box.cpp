// SPDX-License-Identifier: MIT
#include "message_box.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>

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

// A question must be answered: Escape and closing the window give no answer.
class QuestionBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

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

}  // namespace

std::int16_t ShowMessageBox(QWidget* parent, std::string_view text, std::string_view title,
                            std::int16_t type) {
    if (type == msg::YesNo) {
        QuestionBox box(QMessageBox::NoIcon, FromView(title), FromView(text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        Prepare(box);
        box.setDefaultButton(QMessageBox::Yes);
        box.exec();
        return box.clickedButton() == box.button(QMessageBox::Yes) ? msg::Yes : msg::No;
    }

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
        case msg::Stop:
            icon = QMessageBox::Critical;
            break;
        case msg::Question:
            icon = QMessageBox::Question;
            break;
        case msg::Exclamation:
            icon = QMessageBox::Warning;
            break;
        default:
            break;
    }
    QMessageBox box(icon, FromView(title), FromView(text), QMessageBox::Ok, parent);
    Prepare(box);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return msg::Ok;
}

}  // namespace shucks::ui
