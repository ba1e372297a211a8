#include "message_box.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>

#include "game/host.h"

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

}  // namespace

std::int16_t ShowMessageBox(QWidget* parent, std::string_view text, std::string_view title,
                            std::int16_t type) {
    if (type == msg::YesNo) {
        QuestionBox box(QMessageBox::NoIcon, FromView(title), FromView(text),
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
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
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return msg::Ok;
}

}  // namespace shucks::ui
