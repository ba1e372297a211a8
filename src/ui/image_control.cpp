// SPDX-License-Identifier: MIT
#include "image_control.h"

#include <QMouseEvent>
#include <QPainter>

#include "cards/card_pictures.h"

namespace shucks::ui {

namespace {
// Shows one picture at a designed place and turns the mouse input on it into clicks or drags. Each
// setter that changes the picture, stretch or border runs UpdateSize and asks for a repaint;
// paintEvent then draws through CurrentPixmap, which fetches a pixmap only when the cache is
// stale. A left press becomes either a drag or a possible click, as dragPolicy_ decides, and
// dragging_ keeps the two apart until the release.
constexpr int kBorderWidth = 1;
}  // namespace

ImageControl::ImageControl(const QString& name, const QRect& design, QWidget* parent, int index)
    : QWidget(parent), design_(design) {
    setObjectName(name);
    if (index >= 0) {
        setProperty("index", index);
    }
    setFocusPolicy(Qt::NoFocus);
    setGeometry(design_);
}

QSize ImageControl::PictureSize(const Picture& picture) {
    switch (picture.kind) {
        case Picture::Kind::Blank:
            return {cards::kCardWidth, cards::kCardHeight};
        case Picture::Kind::Card:
            // An index out of range gives an empty size, for which UpdateSize keeps the designed
            // one.
            return picture.index >= 0 && picture.index <= 52
                       ? QSize(cards::kCardWidth, cards::kCardHeight)
                       : QSize();
        case Picture::Kind::Pile:
            return picture.index >= 0 && picture.index <= 9
                       ? QSize(cards::kPileWidth, cards::kPileHeight)
                       : QSize();
        case Picture::Kind::Icon:
            return {cards::kIconSize, cards::kIconSize};
        case Picture::Kind::None:
            break;
    }
    return {};
}

void ImageControl::SetPicture(const Picture& picture) {
    // A fixed picture leaves picture_ at none, so without the test of fixed_ a change from it to
    // Picture::none() would be taken for no change.
    if (fixed_ == nullptr && picture == picture_) {
        return;
    }
    fixed_ = nullptr;
    fixedSize_ = QSize();
    picture_ = picture;
    cached_ = QPixmap();
    // No screen has the ratio 0, so this makes the next CurrentPixmap fetch again.
    cachedDpr_ = 0.0;
    UpdateSize();
    update();
}

// The caller gives the size because UpdateSize needs it before any pixmap has been fetched.
void ImageControl::SetFixedPicture(PixmapSource source, QSize size) {
    fixed_ = std::move(source);
    fixedSize_ = size;
    picture_ = Picture::none();
    cached_ = QPixmap();
    cachedDpr_ = 0.0;
    UpdateSize();
    update();
}

void ImageControl::SetShown(bool shown) {
    setVisible(shown);
}

void ImageControl::SetImageEnabled(bool enabled) {
    enabled_ = enabled;
}

void ImageControl::SetDraggable(bool draggable) {
    draggable_ = draggable;
}

void ImageControl::SetStretch(bool stretch) {
    if (stretch == stretch_) {
        return;
    }
    stretch_ = stretch;
    UpdateSize();
    update();
}

void ImageControl::SetBorder(bool border) {
    if (border == border_) {
        return;
    }
    border_ = border;
    UpdateSize();
    update();
}

void ImageControl::SetDragIcon(const Picture& icon) {
    dragIcon_ = icon;
}

void ImageControl::Apply(const Image& image) {
    SetPicture(image.picture);
    SetImageEnabled(image.enabled);
    SetDraggable(image.draggable);
    SetStretch(image.stretch);
    SetBorder(image.border);
    SetDragIcon(image.dragIcon);
    // Comes last, so that a control that appears already has its new picture and size.
    SetShown(image.shown);
}

QPixmap ImageControl::Fetch(qreal dpr) const {
    if (fixed_ != nullptr) {
        return fixed_(dpr);
    }
    return cards::PictureFor(picture_, dpr);
}

QPixmap ImageControl::CurrentPixmap() const {
    const qreal dpr = devicePixelRatioF();
    // A move to a screen of another ratio draws the picture afresh for it.
    if (cachedDpr_ != dpr) {
        // A null pixmap is cached too; cachedDpr_, not the pixmap, tells whether the cache holds.
        cached_ = HasPicture() ? Fetch(dpr) : QPixmap();
        cachedDpr_ = dpr;
    }
    return cached_;
}

// The top left corner stays as designed and only the size follows the picture: one of 32 by 32
// with a border makes the control 34 by 34. Stretched, or without a known picture size, it keeps
// the designed size.
void ImageControl::UpdateSize() {
    QSize size = design_.size();
    if (!stretch_) {
        const QSize picture = fixed_ != nullptr ? fixedSize_ : PictureSize(picture_);
        if (!picture.isEmpty()) {
            const int frame = border_ ? 2 * kBorderWidth : 0;
            size = picture + QSize(frame, frame);
        }
    }
    setGeometry(QRect(design_.topLeft(), size));
}

void ImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int inset = border_ ? kBorderWidth : 0;
    // Takes off the same frame that UpdateSize added, so an unstretched picture fits inside the
    // border exactly.
    const QRect inner = rect().adjusted(inset, inset, -inset, -inset);
    const QPixmap pixmap = CurrentPixmap();
    if (!pixmap.isNull()) {
        if (stretch_) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(inner, pixmap);
        } else {
            painter.drawPixmap(inner.topLeft(), pixmap);
        }
    }
    if (border_) {
        // Filled rather than stroked, so the frame covers whole logical pixels
        // at every device pixel ratio.
        const int w = width();
        const int h = height();
        painter.fillRect(QRect(0, 0, w, kBorderWidth), Qt::black);
        painter.fillRect(QRect(0, h - kBorderWidth, w, kBorderWidth), Qt::black);
        painter.fillRect(QRect(0, 0, kBorderWidth, h), Qt::black);
        painter.fillRect(QRect(w - kBorderWidth, 0, kBorderWidth, h), Qt::black);
    }
}

void ClickTracker::Press(const QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

bool ClickTracker::Release(const QMouseEvent* event, const QRect& area) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        return false;
    }
    pressed_ = false;
    return area.contains(event->position().toPoint());
}

namespace {

// Drag signals carry window coordinates, which mean the same whichever control sends them.
QPoint InWindow(QWidget* w, const QMouseEvent* event) {
    return w->mapTo(w->window(), event->position().toPoint());
}

}  // namespace

// Mouse input never reaches the table behind an image: a press on a picture
// is no click on the bare table. While the button is held the toolkit sends
// every move and the release to the pressed control, wherever the pointer
// goes, so the control carries its drag to the end.
void ImageControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // A second left press during a drag, as in a double click, must not start another.
    if (event->button() != Qt::LeftButton || dragging_) {
        return;
    }
    click_.Cancel();
    // Asked afresh at each left press. When it agrees, the drag begins at once, without waiting
    // for a move, and this press can no longer become a click.
    if (dragPolicy_ != nullptr && dragPolicy_()) {
        dragging_ = true;
        emit dragStarted(InWindow(this, event));
        return;
    }
    click_.Press(event);
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // During a drag the release of another button is swallowed, and the drag goes on.
    if (dragging_) {
        if (event->button() == Qt::LeftButton) {
            // Cleared before the signal, so that whatever the signal runs directly finds the drag
            // already over.
            dragging_ = false;
            emit dragReleased(InWindow(this, event));
        }
        return;
    }
    if (click_.Release(event, rect())) {
        emit clicked();
    }
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click counts as a plain press.
    mousePressEvent(event);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Moves without a drag are accepted but reported to nobody.
    if (dragging_) {
        emit dragMoved(InWindow(this, event));
    }
}

}  // namespace shucks::ui
