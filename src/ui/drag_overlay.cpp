// SPDX-License-Identifier: MIT
#include "drag_overlay.h"

#include <QPaintEvent>
#include <QPainter>

namespace shucks::ui {

// Keeps one pixmap and the rectangle it covers, with a non-null pixmap meaning that an icon is
// showing, and repaints just the rectangles that change.
DragOverlay::DragOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dragIcon"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

QRect DragOverlay::PlaceAt(QPoint at) const {
    // Logical size, not pixels: a pixmap 192 pixels wide at ratio 2 counts as 96 and is shifted by
    // 48.
    const QSize size = icon_.deviceIndependentSize().toSize();
    return {at - QPoint(size.width() / 2, size.height() / 2), size};
}

void DragOverlay::Show(const QPixmap& icon, QPoint at) {
    Clear();
    if (icon.isNull()) {
        return;
    }
    icon_ = icon;
    place_ = PlaceAt(at);
    raise();
    update(place_);
}

void DragOverlay::MoveTo(QPoint at) {
    if (!Showing()) {
        return;
    }
    const QRect next = PlaceAt(at);
    if (next == place_) {
        return;
    }
    // The old place is marked before place_ is overwritten; otherwise the icon would stay painted
    // there.
    update(place_);
    place_ = next;
    update(place_);
}

void DragOverlay::Clear() {
    if (!Showing()) {
        return;
    }
    icon_ = QPixmap();
    update(place_);
    place_ = QRect();
}

void DragOverlay::paintEvent(QPaintEvent* event) {
    if (!Showing() || !event->rect().intersects(place_)) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(place_.topLeft(), icon_);
}

}  // namespace shucks::ui
