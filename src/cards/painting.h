// SPDX-License-Identifier: MIT
// Uncached drawing of every picture of the set, shared by the cache in
// card_pictures.cpp and the benchmark path that redraws everything.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>

namespace shucks::cards::detail {

inline const QColor kTableGreen{0, 64, 0};
inline const QColor kBoxGreen{0, 191, 0};
inline const QColor kBackRed{128, 0, 0};
inline const QColor kInkBlack{0, 0, 0};
inline const QColor kInkRed{210, 0, 0};
inline const QColor kPileBlue{0, 48, 200};
inline const QColor kGold{236, 184, 0};

// Suit 0 spades, 1 diamonds, 2 clubs, 3 hearts. The outline fills a box of
// height 1 centred on the origin; its width depends on the suit.
const QPainterPath& SuitPath(int suit);
bool SuitIsRed(int suit);

// `text` in bold sans outline, scaled to the height of `box` and centred in
// it; squeezed sideways when it would be wider than the box.
QPainterPath FittedText(const QString& text, const QRectF& box);

// A transparent (or filled) image of `logical` size at `dpr`, ready for a
// QPainter working in logical pixels.
QImage NewImage(int width, int height, qreal dpr, const QColor& fill);

// Physical-pixel checker of black and box green over the whole image.
void FillChecker(QImage& image);

QImage DrawCard(int id, qreal dpr);
QImage DrawPile(int n, qreal dpr);
QImage DrawCorner(int corner, qreal dpr);
QImage DrawBlank(qreal dpr);
QImage DrawKingIcon(int size, qreal dpr);

}  // namespace shucks::cards::detail
