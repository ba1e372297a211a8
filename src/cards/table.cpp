// SPDX-License-Identifier: MIT
// The table's own pictures: the rounded corner pieces, the ten stages of the
// deck pile, the empty-box picture and the King icon.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTransform>

#include "painting.h"

namespace shucks::cards::detail {
namespace {

// Draws the table's pictures in two ways: patterns and straight lines that must match physical
// pixels are written directly into the image's scan lines, and rounded or curved shapes go through
// an antialiased QPainter in logical pixels. A pile starts as a checkerboard, gets its edge lines
// and then its back on top, while a corner darkens the same checkerboard outside a circle. The
// King icon is painted wholly with QPainter, from back to front. The direct writes need the 32-bit
// images that NewImage creates.
constexpr int kPileW = 72;
constexpr int kPileH = 120;
constexpr int kBackH = 100;
constexpr int kFullPileEdges = 10;
constexpr int kLastPileStage = 8;

// Edge lines under the back: ten for the full pile, none for the last card.
int EdgeLines(int n) {
    // Adding half the divisor rounds to the nearest whole line: stage 0 gives 84 / 8 = 10, stage 4
    // gives 44 / 8 = 5, stage 7 gives 14 / 8 = 1 and stage 8 gives 4 / 8 = 0.
    return (kFullPileEdges * (kLastPileStage - n) + kLastPileStage / 2) / kLastPileStage;
}

// Logical rows [y0, y1) as physical rows, so 1-pixel lines stay solid at any scale.
void FillRows(QImage& image, qreal y0, qreal y1, qreal x0, qreal x1, QRgb colour) {
    // Neighbouring ranges round their shared boundary alike, so they neither overlap nor leave a
    // gap. At ratio 1.5 the boundaries 100, 101 and 102 become 150, 152 and 153. The clamps keep
    // writes inside the image.
    const qreal dpr = image.devicePixelRatio();
    const int top = std::max(0, qRound(y0 * dpr));
    const int bottom = std::min(image.height(), qRound(y1 * dpr));
    const int left = std::max(0, qRound(x0 * dpr));
    const int right = std::min(image.width(), qRound(x1 * dpr));
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + left, line + right, colour);
    }
}

void DrawPileBack(QPainter& p, qreal top) {
    p.setPen(QPen(kInkBlack, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, top + 0.5, kPileW - 1, kBackH - 1), 4, 4);
    p.setBrush(kPileBlue);
    const QRectF field(3.5, top + 3.5, kPileW - 7, kBackH - 7);
    p.drawRect(field);

    QTransform spade;
    spade.translate(kPileW / 2.0, top + kBackH / 2.0);
    spade.scale(34, 34);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(kInkBlack);
    // The path is mapped instead of scaling the painter, which would also widen the 1.2-unit pen
    // 34 times.
    p.drawPath(spade.map(SuitPath(0)));

    const QPainterPath name = FittedText(QStringLiteral("Shucks"), QRectF(10, 8, kPileW - 20, 11));
    for (int turn = 0; turn < 2; ++turn) {
        p.save();
        p.translate(0, top);
        if (turn == 1) {
            p.translate(kPileW, kBackH);
            p.rotate(180);
        }
        p.fillPath(name, Qt::white);
        p.restore();
    }
}

}  // namespace

// Overwrites every pixel, so it has to come before any other drawing. Counting physical pixels
// keeps the squares one device pixel wide at any scale.
void FillChecker(QImage& image) {
    const QRgb black = kInkBlack.rgb();
    const QRgb green = kBoxGreen.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            line[x] = ((x + y) & 1) != 0 ? green : black;
        }
    }
}

QImage DrawPile(int n, qreal dpr) {
    QImage image = NewImage(kPileW, kPileH, dpr, kInkBlack);
    FillChecker(image);
    if (n < 0 || n > kLastPileStage) {
        return image;  // the empty place
    }
    const int edges = EdgeLines(n);
    // Each edge takes two rows, so the back moves up by two per edge and the pile always ends at
    // row 120. Stage 4 has 5 edges: the back covers 10 to 110 and the edges 110 to 120.
    const qreal top = kPileH - kBackH - 2 * edges;
    if (edges > 0) {
        // The card under the back shows in its rounded bottom corners.
        FillRows(image, top + kBackH - 8, top + kBackH, 0, kPileW, kPileBlue.rgb());
        for (int i = 0; i < edges; ++i) {
            const qreal y = top + kBackH + 2 * i;
            // The black row goes first and the blue one is inset by a pixel on both sides, which
            // leaves black ends; a full black row then separates it from the next edge.
            FillRows(image, y, y + 1, 0, kPileW, kInkBlack.rgb());
            FillRows(image, y, y + 1, 1, kPileW - 1, kPileBlue.rgb());
            FillRows(image, y + 1, y + 2, 0, kPileW, kInkBlack.rgb());
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawPileBack(p, top);
    p.end();
    return image;
}

QImage DrawCorner(int corner, qreal dpr) {
    constexpr qreal kW = 62;
    constexpr qreal kH = 59;
    constexpr qreal kR = 60;
    QImage image = NewImage(static_cast<int>(kW), static_cast<int>(kH), dpr, kInkBlack);
    FillChecker(image);
    // The circle's centre is the piece's corner that points into the table.
    const qreal cx = ((corner & 1) == 0 ? kW : 0) * dpr;
    const qreal cy = ((corner & 2) == 0 ? kH : 0) * dpr;
    const qreal r = kR * dpr;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const qreal d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Approximate coverage of the pixel, fading over one pixel across the arc. With r = 60
            // and d = 60.2 it is 0.3, turning green 191 into 57. Scaling green alone is enough,
            // since the checkerboard has no red or blue.
            const qreal inside = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (inside < 1.0) {
                line[x] = qRgb(0, qRound(qGreen(line[x]) * inside), 0);
            }
        }
    }
    return image;
}

QImage DrawBlank(qreal dpr) {
    return NewImage(72, 100, dpr, kBoxGreen);
}

QImage DrawKingIcon(int size, qreal dpr) {
    QImage image = NewImage(size, size, dpr, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Laid out on a 32-unit grid; lines never get thinner than one pixel.
    const qreal scale = size / 32.0;
    p.scale(scale, scale);
    // Widths are in grid units, so 1 / scale is one logical pixel: 2 units at size 16. At size 64
    // the 0.75 minimum wins and gives 1.5 pixels.
    const qreal line = std::max(0.75, 1.0 / scale);
    const QPen outline(kInkBlack, line);

    const QPainterPath letter = FittedText(QStringLiteral("K"), QRectF(1.5, 11, 5, 10));
    for (const qreal left : {0.5, 24.5}) {
        p.setPen(outline);
        p.setBrush(kPileBlue);
        p.drawRect(QRectF(left, 3.5, 7, 25));
        // The letter is laid out for the left card and shifted by 0 or 24 units. The white card
        // painted next overlaps the inner edge of both blue cards by one unit.
        p.fillPath(letter.translated(left - 0.5, 0), kGold);
    }

    p.setPen(outline);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.5, 0.5, 19, 31), 2, 2);

    // A King in a few shapes: red robe, gold crown, face and beard.
    p.setPen(QPen(kInkBlack, line * 0.7));
    p.setBrush(QColor(200, 24, 24));
    QPainterPath robe;
    robe.moveTo(9, 29.5);
    robe.lineTo(9, 22);
    robe.quadTo(9, 18, 16, 17.5);
    robe.quadTo(23, 18, 23, 22);
    robe.lineTo(23, 29.5);
    robe.closeSubpath();
    p.drawPath(robe);
    p.setBrush(kGold);
    p.drawRect(QRectF(14.5, 17.5, 3, 12));
    p.setBrush(QColor(252, 210, 168));
    p.drawEllipse(QPointF(16, 12.5), 3.6, 4.2);
    if (size >= 24) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInkBlack);
        p.drawEllipse(QPointF(14.6, 11.8), 0.45, 0.45);
        p.drawEllipse(QPointF(17.4, 11.8), 0.45, 0.45);
        // Brings back the outline that the eyes switched off, for the beard and crown.
        p.setPen(QPen(kInkBlack, line * 0.7));
    }
    p.setBrush(QColor(122, 66, 20));
    QPainterPath beard;
    beard.moveTo(12.5, 13);
    beard.quadTo(13, 18, 16, 18.5);
    beard.quadTo(19, 18, 19.5, 13);
    beard.quadTo(16, 15.5, 12.5, 13);
    p.drawPath(beard);
    p.setBrush(kGold);
    QPainterPath crown;
    crown.moveTo(11.5, 9);
    crown.lineTo(11.5, 3.5);
    crown.lineTo(14, 6.5);
    crown.lineTo(16, 2.5);
    crown.lineTo(18, 6.5);
    crown.lineTo(20.5, 3.5);
    crown.lineTo(20.5, 9);
    crown.closeSubpath();
    p.drawPath(crown);
    p.end();
    return image;
}

}  // namespace shucks::cards::detail
