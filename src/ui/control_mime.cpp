// SPDX-License-Identifier: MIT
#include "control_mime.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QRect>

namespace shucks::ui {

namespace {
// Writes the source of a drag as text, reads it back, and tells this process's drags from those of
// others. AcceptIfOurs answers a drop event through DraggedControl, which compares the copy token
// before it decodes the control. ClickTracker stands apart from this and pairs presses with
// releases.
constexpr char kDeckName[] = "Deck";
constexpr char kBoxPrefix[] = "BoardLoc ";
}  // namespace

QByteArray EncodeControl(DragSource source) {
    switch (source.kind) {
        case DragSource::Kind::Deck:
            return kDeckName;
        case DragSource::Kind::Box:
            return QByteArray(kBoxPrefix) + QByteArray::number(source.box);
        case DragSource::Kind::Other:
            break;
    }
    return {};
}

DragSource DecodeControl(const QByteArray& payload) {
    if (payload == kDeckName) {
        return DragSource::deck();
    }
    if (payload.startsWith(kBoxPrefix)) {
        // sizeof counts the closing zero, so taking 1 off skips exactly the 9 characters of the
        // prefix.
        const QByteArray digits = payload.mid(static_cast<qsizetype>(sizeof(kBoxPrefix) - 1));
        bool ok = false;
        const int box = digits.toInt(&ok);
        // toInt accepts signs and spaces; only the plain form we write counts.
        if (ok && box >= 0 && box < kBoxCount && digits == QByteArray::number(box)) {
            return DragSource::boxAt(box);
        }
    }
    return {};
}

// The token is made at the first call and kept until the process ends.
QByteArray ThisCopy() {
    // The process id alone could repeat on another machine sharing the display.
    static const QByteArray token =
        QByteArray::number(QCoreApplication::applicationPid()) + '-' +
        QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return token;
}

std::optional<DragSource> DraggedControl(const QMimeData* data) {
    if (data == nullptr || !data->hasFormat(kControlMimeType) ||
        data->data(kCopyMimeType) != ThisCopy()) {
        return std::nullopt;
    }
    return DecodeControl(data->data(kControlMimeType));
}

std::optional<DragSource> AcceptIfOurs(QDropEvent* event) {
    const auto source = DraggedControl(event->mimeData());
    if (source) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    return source;
}

void ClickTracker::Press(const QMouseEvent* event) {
    // A press of another button also forgets an earlier left press.
    pressed_ = event->button() == Qt::LeftButton;
}

bool ClickTracker::Release(const QMouseEvent* event, const QRect& area) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return false;
    }
    // Cleared wherever the release falls, so one press completes at most one click; releases of
    // other buttons leave it alone.
    pressed_ = false;
    return area.contains(event->position().toPoint());
}

}  // namespace shucks::ui
