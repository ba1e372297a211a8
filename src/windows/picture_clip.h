// SPDX-License-Identifier: MIT
// Cuts one picture into a grid of equal cells, numbered row by row, and hands
// out each cell as a shared pixmap: every copy of cell n is the same picture.
#pragma once

#include <QImage>
#include <QPixmap>
#include <vector>

namespace shucks::windows {

class PictureClip {
  public:
    PictureClip(const QImage& picture, int rows, int columns);

    int Count() const { return static_cast<int>(cells_.size()); }

    // Cell n: column n mod columns of row n div columns. Out of range: null.
    QPixmap Cell(int n) const;

    // Two pixmaps are the same cell when they share its picture.
    static bool SameCell(const QPixmap& a, const QPixmap& b) {
        return !a.isNull() && a.cacheKey() == b.cacheKey();
    }

  private:
    std::vector<QPixmap> cells_;
};

}  // namespace shucks::windows
