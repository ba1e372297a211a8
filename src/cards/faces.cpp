// SPDX-License-Identifier: MIT
// The card back and the 52 faces: corner indices, pips in the usual
// arrangement and double-ended court figures.
#include <array>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QTransform>

#include "game/deck.h"
#include "painting.h"

namespace shucks::cards::detail {
namespace {

// Draws one card at a time, the back or any of the 52 faces, into a fresh image, working
// throughout in logical pixels on a 72 x 100 card while the image's pixel ratio does the scaling.
// DrawCard splits the id into rank and suit, lays down the white card, adds either pips or a court
// figure, and puts the corner indices on top. Whatever is drawn later covers what came before, so
// the order of the calls is part of the picture. Rank and suit outlines are built once and then
// only mapped into place. FittedText and NewImage also serve the table pictures.
constexpr qreal kW = 72;
constexpr qreal kH = 100;
constexpr qreal kRadius = 5;

const QColor kSkin{252, 210, 168};
const QColor kRobeRed{200, 24, 24};
const QColor kRobeBlue{28, 64, 196};
const QColor kRobeGreen{16, 128, 56};
const QColor kHairBrown{122, 66, 20};
const QColor kHairBlond{240, 196, 48};
const QColor kSteel{150, 156, 170};
const QColor kCream{255, 248, 222};

QColor Ink(int suit) {
    return SuitIsRed(suit) ? kInkRed : kInkBlack;
}

// SuitPath has height 1 and is centred on the origin, so `height` is directly the scale factor.
// QTransform applies the last call first: the outline is scaled, then turned about its own centre,
// then moved, which is why turning it never shifts it away from `centre`.
void FillSuit(QPainter& p, int suit, QPointF centre, qreal height, bool upsideDown) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    if (upsideDown) {
        t.rotate(180);
    }
    t.scale(height, height);
    p.fillPath(t.map(SuitPath(suit)), Ink(suit));
}

// The white card with its outline; the corners outside it stay table green.
void DrawBlankFace(QPainter& p) {
    // The half-pixel inset puts the middle of the one-pixel pen at 0.5, so at 100 % the line fills
    // exactly the outermost pixel row and column.
    p.setPen(QPen(kInkBlack, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, kW - 1, kH - 1), kRadius, kRadius);
}

// Indexed by the rank itself, with an unused entry at 0 so that the ace is 1 and the King 13.
// There is no range check; the caller must pass 1 to 13.
QString RankText(int rank) {
    static const std::array<const char*, 14> texts{"",  "A", "2", "3",  "4", "5", "6",
                                                   "7", "8", "9", "10", "J", "Q", "K"};
    return QString::fromLatin1(texts[static_cast<std::size_t>(rank)]);
}

// Rank and small suit sign in the top-left corner, then the same turned round
// in the bottom-right corner.
// The thirteen rank outlines, laid out once: glyph outlines are slow to fetch.
const QPainterPath& RankPath(int rank) {
    // The function-local static is filled by the lambda on the first call, and later calls only
    // index it. Slot 0 stays an empty path.
    static const std::array<QPainterPath, 14> paths = [] {
        std::array<QPainterPath, 14> all;
        for (int r = 1; r <= 13; ++r) {
            // The "10" gets a narrower box, 10 units instead of 12. Both boxes are centred on x =
            // 8, the same column as the suit sign that DrawIndices puts below them.
            all[static_cast<std::size_t>(r)] =
                FittedText(RankText(r), r == 10 ? QRectF(3, 4, 10, 10.5) : QRectF(2, 4, 12, 10.5));
        }
        return all;
    }();
    return paths[static_cast<std::size_t>(rank)];
}

// The second turn maps (x, y) to (72 - x, 100 - y), so the sign at (8, 21) lands at (64, 79),
// upside down. The painter does the turning, hence `upsideDown` stays false for both.
void DrawIndices(QPainter& p, int rank, int suit) {
    const QPainterPath& text = RankPath(rank);
    for (int turn = 0; turn < 2; ++turn) {
        p.save();
        if (turn == 1) {
            p.translate(kW, kH);
            p.rotate(180);
        }
        p.fillPath(text, Ink(suit));
        FillSuit(p, suit, QPointF(8, 21), 8, false);
        p.restore();
    }
}

struct Pip {
    qreal x;
    qreal y;
};

// Places the pips for ranks 1 to 10 on three columns (L, M, R) that mirror each other about x =
// 36, and on rows that mirror about y = 50. The positions are collected first and drawn in one
// loop, so the rule for turning pips over stands in one place.
void DrawPips(QPainter& p, int rank, int suit) {
    constexpr qreal L = 23, M = 36, R = 49;
    constexpr qreal T = 18, B = 82, C = 50;
    // Q1 and Q2 split the height between the top and bottom rows into thirds for columns of four:
    // 18, 39.33, 60.67 and 82.
    constexpr qreal Q1 = T + (B - T) / 3, Q2 = T + 2 * (B - T) / 3;
    constexpr qreal kPip = 13;

    if (rank == 1) {
        FillSuit(p, suit, QPointF(M, C), 34, false);
        return;
    }
    // Ten entries are just enough for the fullest card, two columns of four plus two in the
    // middle. `add` does not check the bound, so a layout with more pips needs a larger array.
    std::array<Pip, 10> pips{};
    std::size_t n = 0;
    auto add = [&](qreal x, qreal y) { pips[n++] = {x, y}; };
    // Any row count other than 2 or 3 is laid out as four.
    auto column = [&](qreal x, int rows) {
        if (rows == 2) {
            add(x, T), add(x, B);
        } else if (rows == 3) {
            add(x, T), add(x, C), add(x, B);
        } else {
            add(x, T), add(x, Q1), add(x, Q2), add(x, B);
        }
    };
    switch (rank) {
        case 2:
            column(M, 2);
            break;
        case 3:
            column(M, 3);
            break;
        case 4:
            column(L, 2), column(R, 2);
            break;
        case 5:
            column(L, 2), column(R, 2), add(M, C);
            break;
        case 6:
            column(L, 3), column(R, 3);
            break;
        case 7:
            // The odd pip sits halfway between the top and middle rows, at y = 34; the eight adds
            // its mirror image at y = 66.
            column(L, 3), column(R, 3), add(M, (T + C) / 2);
            break;
        case 8:
            column(L, 3), column(R, 3), add(M, (T + C) / 2), add(M, (C + B) / 2);
            break;
        case 9:
            column(L, 4), column(R, 4), add(M, C);
            break;
        // Only the ten gets here, because DrawCard sends ranks from the Jack up to DrawCourt. Its
        // two middle pips lie between the first and second rows and between the third and fourth,
        // at about 28.67 and 71.33.
        default:
            column(L, 4), column(R, 4), add(M, (T + Q1) / 2), add(M, (Q2 + B) / 2);
            break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Pips below the middle face the other end, as on a printed card.
        FillSuit(p, suit, QPointF(pips[i].x, pips[i].y), kPip, pips[i].y > C + 0.5);
    }
}

// Leaves its pen and brush set on the painter. Code that draws with other strokes has to set its
// own first; fillPath is not affected, since it takes its colour as an argument and uses no pen.
void Outlined(QPainter& p, const QPainterPath& path, const QColor& fill) {
    p.setPen(QPen(kInkBlack, 0.6));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath Rect(qreal x, qreal y, qreal w, qreal h) {
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath Ellipse(qreal cx, qreal cy, qreal rx, qreal ry) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), rx, ry);
    return path;
}

QPainterPath Polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first) {
            path.moveTo(pt);
            first = false;
        } else {
            path.lineTo(pt);
        }
    }
    path.closeSubpath();
    return path;
}

// One half of a court figure, in coordinates centred on the card's middle
// line: x from -20 to 20, y from -42 (frame top) to 0 (the middle).
void DrawCourtHalf(QPainter& p, int rank, int suit) {
    // Parts are painted from back to front: hair, robe, collar, head, headwear, held object and
    // hand, suit sign. Moving a block changes what hides what.
    const bool red = SuitIsRed(suit);
    // Robe and sleeves by rank and suit, so no two court cards look alike.
    struct Colours {
        QColor robe;
        QColor sleeve;
    };
    static const std::array<std::array<Colours, 4>, 3> palette{{
        {{{kRobeRed, kRobeGreen},
          {kRobeGreen, kRobeRed},
          {kRobeBlue, kRobeRed},
          {kRobeBlue, kRobeGreen}}},  // Jack
        {{{kRobeRed, kGold},
          {kRobeBlue, kGold},
          {kRobeGreen, kGold},
          {kRobeRed, kRobeBlue}}},  // Queen
        {{{kRobeBlue, kRobeRed},
          {kRobeRed, kRobeBlue},
          {kRobeRed, kRobeGreen},
          {kRobeBlue, kGold}}},  // King
    }};
    // Rows follow the rank counted from the Jack, columns the suit number, so the Queen of clubs
    // reads row 1, column 2: a green robe with gold sleeves. A rank below the Jack would index
    // outside the table.
    const Colours& colours =
        palette[static_cast<std::size_t>(rank - kJack)][static_cast<std::size_t>(suit)];
    const QColor& robe = colours.robe;
    const QColor& sleeve = colours.sleeve;

    // Hair that falls behind the head and shoulders goes first.
    if (rank == kQueen) {
        QPainterPath hair;
        hair.addRoundedRect(QRectF(-8.5, -35, 17, 17), 6, 6);
        Outlined(p, hair, kHairBlond);
    }

    QPainterPath body;
    body.moveTo(-19, 0);
    body.lineTo(-19, -11);
    body.cubicTo(-19, -16, -14, -19.5, -8, -20.5);
    body.lineTo(8, -20.5);
    body.cubicTo(14, -19.5, 19, -16, 19, -11);
    body.lineTo(19, 0);
    body.closeSubpath();
    Outlined(p, body, robe);
    Outlined(p, Rect(-19, -11, 5.5, 11), sleeve);
    Outlined(p, Rect(13.5, -11, 5.5, 11), sleeve);
    Outlined(p, Rect(-2.5, -20.5, 5, 20.5), kGold);
    // Buttons at y = -16, -11, -6 and -1, blue on red suits and red on black ones.
    for (qreal y = -16; y < 0; y += 5) {
        p.fillPath(Ellipse(0, y, 1, 1), red ? kRobeBlue : kRobeRed);
    }

    // Collar: ermine for the King, a gold chain for the Queen, plain for the Jack.
    if (rank == kKing) {
        QPainterPath collar;
        collar.addRoundedRect(QRectF(-11, -22.5, 22, 4.5), 2, 2);
        Outlined(p, collar, Qt::white);
        // Steps of 4 are exact in floating point, so the loop reliably includes x = 8 and gives
        // five spots.
        for (qreal x = -8; x <= 8; x += 4) {
            p.fillPath(Ellipse(x, -20.3, 0.7, 0.9), kInkBlack);
        }
    } else if (rank == kQueen) {
        QPainterPath chain;
        chain.moveTo(-8, -21);
        chain.quadTo(0, -13, 8, -21);
        p.setPen(QPen(kGold.darker(130), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(chain);
    } else {
        Outlined(p, Polygon({{-9, -21.5}, {9, -21.5}, {0, -16.5}}), Qt::white);
    }

    Outlined(p, Ellipse(0, -28, 5.3, 6.3), kSkin);
    if (rank == kKing) {
        QPainterPath beard;
        beard.moveTo(-5.2, -28);
        beard.cubicTo(-5, -21, -2, -19, 0, -18.5);
        beard.cubicTo(2, -19, 5, -21, 5.2, -28);
        beard.cubicTo(3, -25, -3, -25, -5.2, -28);
        beard.closeSubpath();
        Outlined(p, beard, kHairBrown);
    }
    if (rank == kJack) {
        Outlined(p, Rect(-5.6, -31.5, 2, 6), kHairBrown);
        Outlined(p, Rect(3.6, -31.5, 2, 6), kHairBrown);
    }
    p.fillPath(Ellipse(-2, -29, 0.75, 0.75), kInkBlack);
    p.fillPath(Ellipse(2, -29, 0.75, 0.75), kInkBlack);
    // Drawn after the beard so that it stays visible. The beard's upper edge dips to about y =
    // -25.75 in the middle, and the King's mouth is raised to lie on that edge.
    p.fillPath(Rect(-1.5, rank == kKing ? -25.8 : -25, 3, 0.8), kRobeRed);

    // Headwear tells the three apart at a glance: a tall crown, a small
    // crown over long hair, a cap with a feather.
    if (rank == kKing) {
        Outlined(p,
                 Polygon({{-6.5, -32.5},
                          {-6.5, -40.5},
                          {-3.5, -36.5},
                          {0, -41.5},
                          {3.5, -36.5},
                          {6.5, -40.5},
                          {6.5, -32.5}}),
                 kGold);
        p.fillPath(Ellipse(0, -34.5, 1.1, 1.1), kRobeRed);
        p.fillPath(Ellipse(-4, -34.5, 0.9, 0.9), kRobeBlue);
        p.fillPath(Ellipse(4, -34.5, 0.9, 0.9), kRobeBlue);
    } else if (rank == kQueen) {
        Outlined(p, Rect(-5, -35.5, 10, 2.5), kGold);
        for (qreal x = -4; x <= 4; x += 4) {
            Outlined(p, Polygon({{x - 1.6, -35.5}, {x, -38.5}, {x + 1.6, -35.5}}), kGold);
            Outlined(p, Ellipse(x, -39, 0.9, 0.9), Qt::white);
        }
    } else {
        QPainterPath feather;
        feather.moveTo(3, -35);
        feather.cubicTo(8, -41, 13, -41.5, 16, -41);
        feather.cubicTo(13, -38, 9, -36, 3, -34);
        feather.closeSubpath();
        Outlined(p, feather, Qt::white);
        // The cap comes after the feather and hides its root.
        Outlined(p, Ellipse(0, -34.2, 7.5, 3), sleeve);
    }

    // What each holds, in the hand at the side.
    if (rank == kKing) {
        Outlined(p, Rect(14.6, -40.5, 1.8, 33), kSteel);
        Outlined(p, Rect(12, -9.5, 7, 1.6), kGold);
        // The hand is painted over the sword and its guard, so that it appears to grip them; the
        // Queen's and Jack's hands follow the same order.
        Outlined(p, Ellipse(15.5, -6, 2, 2), kSkin);
    } else if (rank == kQueen) {
        p.setPen(QPen(kRobeGreen, 1));
        p.drawLine(QPointF(-15, -7), QPointF(-13, -16));
        Outlined(p, Ellipse(-13, -17.5, 2.6, 2.6), kRobeRed);
        p.fillPath(Ellipse(-13, -17.5, 1, 1), kGold);
        Outlined(p, Ellipse(-15, -6, 2, 2), kSkin);
    } else {
        Outlined(p, Rect(14.8, -38, 1.4, 31), kHairBrown);
        Outlined(p, Polygon({{15.5, -42}, {18.5, -38}, {15.5, -36}, {12.5, -38}}), kSteel);
        Outlined(p, Ellipse(15.5, -6, 2, 2), kSkin);
    }

    FillSuit(p, suit, QPointF(-14, -35), 7, false);
}

// Draws the same half twice, the second time turned about the card's centre, which makes the
// figure double-ended.
void DrawCourt(QPainter& p, int rank, int suit) {
    const QRectF frame(16, 8, 40, 84);
    p.fillRect(frame, kCream);
    for (int turn = 0; turn < 2; ++turn) {
        p.save();
        p.translate(kW / 2, kH / 2);
        if (turn == 1) {
            p.rotate(180);
        }
        // Set after the transform, so it is in the half's own coordinates: it covers (16, 8) to
        // (56, 50) on the first turn and the lower half of the frame on the second. Without it the
        // robe's outline at y = 0 would spill into the other half. restore() drops the clip
        // together with the transform.
        p.setClipRect(QRectF(-20, -42, 40, 42));
        DrawCourtHalf(p, rank, suit);
        p.restore();
    }
    p.setPen(QPen(Ink(suit), 1));
    p.setBrush(Qt::NoBrush);
    // Runs just outside the cream field, its one-pixel line covering 15 to 16 on the left and 56
    // to 57 on the right. It is drawn after both halves so that they cannot cover it, as is the
    // dividing line, which hides the seam.
    p.drawRect(QRectF(15.5, 7.5, 41, 85));
    p.setPen(QPen(kInkBlack, 0.6));
    p.drawLine(QPointF(16, 50), QPointF(56, 50));
}

void DrawBack(QPainter& p) {
    DrawBlankFace(p);
    p.setPen(QPen(kInkBlack, 1));
    p.setBrush(kBackRed);
    p.drawRect(QRectF(4.5, 4.5, kW - 9, kH - 9));
}

}  // namespace

// Measures the text at a fixed 100-pixel size and then maps the outline into the box, so that size
// does not limit sharpness. The box is filled by the ink's own bounds, not by the font's line
// height.
QPainterPath FittedText(const QString& text, const QRectF& box) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    font.setBold(true);
    QPainterPath raw;
    raw.addText(0, 0, font, text);
    const QRectF bounds = raw.boundingRect();
    // Text without any outline would otherwise divide by zero below. The empty path simply draws
    // nothing.
    if (bounds.isEmpty()) {
        return {};
    }
    const qreal sy = box.height() / bounds.height();
    // The width is only ever squeezed, never stretched. An outline 150 wide and 75 high in a 10 x
    // 10.5 box gives sy = 0.14, which would make it 21 wide, so sx drops to 10 / 150.
    const qreal sx = std::min(sy, box.width() / bounds.width());
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(sx, sy);
    t.translate(-bounds.center().x(), -bounds.center().y());
    return t.map(raw);
}

// Sizes are rounded to whole physical pixels: 72 x 100 at 1.25 becomes 90 x 125. Both formats use
// 32 bits per pixel, which the table pictures rely on when they write scan lines as QRgb.
QImage NewImage(int width, int height, qreal dpr, const QColor& fill) {
    const bool opaque = fill.alpha() == 255;
    QImage image(qRound(width * dpr), qRound(height * dpr),
                 opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(fill);
    return image;
}

// Does not check `id`; the callers keep it within 0 to 52. Id 0 is the back and has no rank or
// suit, so it must branch off before those are computed.
QImage DrawCard(int id, qreal dpr) {
    QImage image = NewImage(static_cast<int>(kW), static_cast<int>(kH), dpr, kTableGreen);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (id == 0) {
        DrawBack(p);
    } else {
        const int rank = RankOf(id);
        const int suit = SuitOf(id);
        DrawBlankFace(p);
        if (rank >= kJack) {
            DrawCourt(p, rank, suit);
        } else {
            DrawPips(p, rank, suit);
        }
        DrawIndices(p, rank, suit);
    }
    // Ends painting before the image is handed back, as the painter is still in scope at the
    // return.
    p.end();
    return image;
}

}  // namespace shucks::cards::detail
