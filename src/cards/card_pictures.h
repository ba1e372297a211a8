// SPDX-License-Identifier: MIT
// The card picture set and the table's own pictures, drawn by the program at
// the device pixel ratio of the screen they are shown on.
#pragma once

#include <QPixmap>

#include "game/picture.h"

namespace shucks::cards {

// Logical sizes, in pixels at 100 % scaling.
inline constexpr int kCardWidth = 72;
inline constexpr int kCardHeight = 100;
inline constexpr int kPileWidth = 72;
inline constexpr int kPileHeight = 120;
inline constexpr int kCornerWidth = 62;
inline constexpr int kCornerHeight = 59;
inline constexpr int kIconSize = 32;

// Card id 0 (the back) to 52, drawn on first use at `dpr` and kept.
// The pixmap's devicePixelRatio() is `dpr`; its logical size is 72 x 100.
// A null pixmap for an id outside 0..52.
QPixmap CardPicture(int id, qreal dpr);

// The pixmap a picture value stands for: the blank-box picture, card k,
// pile picture n, the King icon; a null pixmap for Picture::none().
QPixmap PictureFor(const Picture& picture, qreal dpr);

// Deck-pile picture n: 0 the full pile to 8 the last card, 9 the empty place.
// Logical size 72 x 120; a null pixmap outside 0..9.
QPixmap PilePicture(int n, qreal dpr);

// The look of an empty box: solid box green, 72 x 100.
QPixmap BlankPicture(qreal dpr);

// The rounded corner piece; `corner` 0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right (black in the window's own corner).
QPixmap CornerPicture(int corner, qreal dpr);

// The King icon at any square size in logical pixels (32 for the window).
QPixmap KingIcon(int size, qreal dpr);

// Draws every picture of the set afresh, without the cache (for benchmarks).
void DrawAllCards(qreal dpr);

}  // namespace shucks::cards
