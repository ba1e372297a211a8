// SPDX-License-Identifier: MIT
#include "windows/picture_clip.h"

namespace shucks::windows {

// Copies each cell out of the picture once, so that Cell can hand out the stored pixmaps, whose
// copies keep the cache key SameCell compares.
PictureClip::PictureClip(const QImage& picture, int rows, int columns) {
    if (rows <= 0 || columns <= 0) {
        return;
    }
    // Whole division: 323 pixels in 4 columns give cells of 80, and the last 3 pixels belong to
    // none.
    const int cellWidth = picture.width() / columns;
    const int cellHeight = picture.height() / rows;
    cells_.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (int n = 0; n < rows * columns; ++n) {
        const QImage cell = picture.copy((n % columns) * cellWidth, (n / columns) * cellHeight,
                                         cellWidth, cellHeight);
        cells_.push_back(QPixmap::fromImage(cell));
    }
}

QPixmap PictureClip::Cell(int n) const {
    if (n < 0 || n >= Count()) {
        return {};
    }
    return cells_[static_cast<std::size_t>(n)];
}

}  // namespace shucks::windows
