// SPDX-License-Identifier: MIT
// The four suit outlines, drawn as paths so that every size stays sharp and
// nothing depends on the fonts installed.
#include <array>

#include <QTransform>

#include "painting.h"

namespace shucks::cards::detail {
namespace {

// Each raw outline is laid out on a grid of about 100 units, y pointing down.

QPainterPath RawSpade() {
    QPainterPath body;
    body.moveTo(0, -50);
    body.cubicTo(10, -32, 48, -14, 48, 8);
    body.cubicTo(48, 24, 37, 31, 26, 31);
    body.cubicTo(14, 31, 5, 25, 0, 16);
    body.cubicTo(-5, 25, -14, 31, -26, 31);
    body.cubicTo(-37, 31, -48, 24, -48, 8);
    body.cubicTo(-48, -14, -10, -32, 0, -50);
    body.closeSubpath();

    QPainterPath stem;
    stem.moveTo(0, 8);
    stem.cubicTo(2, 30, 8, 44, 19, 50);
    stem.lineTo(-19, 50);
    stem.cubicTo(-8, 44, -2, 30, 0, 8);
    stem.closeSubpath();
    return body.united(stem);
}

QPainterPath RawHeart() {
    QPainterPath p;
    p.moveTo(0, 50);
    p.cubicTo(-10, 36, -46, 12, -46, -20);
    p.cubicTo(-46, -40, -34, -50, -23, -50);
    p.cubicTo(-10, -50, -2, -40, 0, -30);
    p.cubicTo(2, -40, 10, -50, 23, -50);
    p.cubicTo(34, -50, 46, -40, 46, -20);
    p.cubicTo(46, 12, 10, 36, 0, 50);
    p.closeSubpath();
    return p;
}

QPainterPath RawDiamond() {
    QPainterPath p;
    p.moveTo(0, -50);
    p.quadTo(14, -20, 38, 0);
    p.quadTo(14, 20, 0, 50);
    p.quadTo(-14, 20, -38, 0);
    p.quadTo(-14, -20, 0, -50);
    p.closeSubpath();
    return p;
}

QPainterPath RawClub() {
    QPainterPath leaves;
    leaves.addEllipse(QPointF(0, -25), 24, 24);
    QPainterPath left;
    left.addEllipse(QPointF(-25, 9), 24, 24);
    QPainterPath right;
    right.addEllipse(QPointF(25, 9), 24, 24);
    QPainterPath middle;
    middle.moveTo(0, -20);
    middle.lineTo(16, 12);
    middle.lineTo(-16, 12);
    middle.closeSubpath();

    QPainterPath stem;
    stem.moveTo(0, 0);
    stem.cubicTo(2, 28, 8, 44, 19, 52);
    stem.lineTo(-19, 52);
    stem.cubicTo(-8, 44, -2, 28, 0, 0);
    stem.closeSubpath();
    return leaves.united(left).united(right).united(middle).united(stem);
}

// Moves the outline's box centre to the origin and its height to 1.
QPainterPath Normalised(const QPainterPath& raw) {
    const QRectF box = raw.boundingRect();
    QTransform t;
    t.scale(1.0 / box.height(), 1.0 / box.height());
    t.translate(-box.center().x(), -box.center().y());
    return t.map(raw);
}

}  // namespace

const QPainterPath& SuitPath(int suit) {
    // Built once: the boolean unions are far dearer than mapping a path.
    static const std::array<QPainterPath, 4> paths{
        Normalised(RawSpade()),
        Normalised(RawDiamond()),
        Normalised(RawClub()),
        Normalised(RawHeart()),
    };
    return paths[static_cast<std::size_t>(suit & 3)];
}

bool SuitIsRed(int suit) {
    return suit == 1 || suit == 3;
}

}  // namespace shucks::cards::detail
