// SPDX-License-Identifier: MIT
// The drag icon, painted by the table itself: a see-through layer over the
// whole window that takes no mouse input and shows one picture centred on
// the pointer while a drag is under way.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace shucks::ui {

class DragOverlay final : public QWidget {
    Q_OBJECT

  public:
    explicit DragOverlay(QWidget* parent);

    // Shows `icon` centred on `at` (in the parent's coordinates).
    void Show(const QPixmap& icon, QPoint at);
    // Moves the shown icon; only the old and new places are painted again.
    void MoveTo(QPoint at);
    // Takes the icon away; the place it covered is painted again.
    void Clear();

    bool Showing() const { return !icon_.isNull(); }
    // Where the icon lies now; empty when none is shown.
    QRect IconRect() const { return Showing() ? place_ : QRect(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect PlaceAt(QPoint at) const;

    QPixmap icon_;
    QRect place_;
};

}  // namespace shucks::ui
