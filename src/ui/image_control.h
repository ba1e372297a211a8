// SPDX-License-Identifier: MIT
// The table's image control: shows a picture (stretched to the control or
// giving the control its own size), an optional thin black frame, and turns
// mouse input into either an immediate drag or a click. A drag is reported
// press, moves and release, in the coordinates of the control's window; what
// lies under the pointer at the release is for the window to decide.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

#include "game/game.h"
#include "game/picture.h"

class QMouseEvent;

namespace shucks::ui {

// Turns a press and a release of the left button into a click, the way a
// button does: both on the widget, with no drag started in between.
class ClickTracker {
  public:
    void Press(const QMouseEvent* event);
    void Cancel() { pressed_ = false; }
    // True when this release completes a click inside `area`.
    bool Release(const QMouseEvent* event, const QRect& area);

  private:
    bool pressed_ = false;
};

class ImageControl : public QWidget {
    Q_OBJECT

  public:
    // A picture that is no Picture value (the corner pieces), drawn at a
    // device pixel ratio.
    using PixmapSource = std::function<QPixmap(qreal dpr)>;

    // The logical size of the pixmap a picture value stands for, known
    // without drawing it; empty for a value with no pixmap.
    static QSize PictureSize(const Picture& picture);

    // `design` is the control's place and size in logical pixels; `index`
    // < 0 for a control that is not part of an array.
    ImageControl(const QString& name, const QRect& design, QWidget* parent, int index = -1);

    void SetPicture(const Picture& picture);
    // `size` is the logical size of the pixmaps `source` draws.
    void SetFixedPicture(PixmapSource source, QSize size);
    void SetShown(bool shown);
    void SetImageEnabled(bool enabled);
    void SetDraggable(bool draggable);
    void SetStretch(bool stretch);
    void SetBorder(bool border);
    void SetDragIcon(const Picture& icon);
    // All switches the game keeps for an image, at once.
    void Apply(const Image& image);

    Picture picture() const { return picture_; }
    bool HasPicture() const { return fixed_ != nullptr || picture_.kind != Picture::Kind::None; }
    bool Shown() const { return !isHidden(); }
    bool ImageEnabled() const { return enabled_; }
    bool Draggable() const { return draggable_; }
    bool Stretch() const { return stretch_; }
    bool Border() const { return border_; }
    Picture DragIcon() const { return dragIcon_; }
    QRect DesignGeometry() const { return design_; }

    // Decides, at each left press, whether the press starts a drag (no click
    // follows) or may become a click. Unset: presses never drag.
    void SetDragPolicy(std::function<bool()> policy) { dragPolicy_ = std::move(policy); }

    // True from the press that started a drag until its release or cancel.
    bool Dragging() const { return dragging_; }
    // Ends the drag under way without a release: the rest of the press,
    // moves and release, is ignored.
    void CancelDrag() { dragging_ = false; }

    // The pixmap painted now (for the current device pixel ratio).
    QPixmap CurrentPixmap() const;

  signals:
    // Positions are in the coordinates of window(), and may lie outside it.
    void dragStarted(QPoint at);
    void dragMoved(QPoint at);
    void dragReleased(QPoint at);
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QPixmap Fetch(qreal dpr) const;
    void UpdateSize();

    QRect design_;
    Picture picture_;
    PixmapSource fixed_;
    QSize fixedSize_;
    bool enabled_ = true;
    bool draggable_ = false;
    bool stretch_ = false;
    bool border_ = false;
    Picture dragIcon_;
    bool dragging_ = false;
    ClickTracker click_;
    std::function<bool()> dragPolicy_;

    // The last pixmap fetched and the ratio it was drawn for. Pictures are
    // fetched when first painted, so that a control that is never seen
    // never has its picture drawn.
    mutable QPixmap cached_;
    mutable qreal cachedDpr_ = 0.0;
};

}  // namespace shucks::ui
