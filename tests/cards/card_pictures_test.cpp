// SPDX-License-Identifier: MIT
// The card pictures and the table's pictures, read back pixel by pixel.
// With SHUCKS_CARDS_SHEET set to a folder, also writes contact sheets there.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "cards/card_pictures.h"
#include "game/deck.h"

using namespace shucks;
using namespace shucks::cards;

namespace {

// Draws card, pile, corner, blank and icon pictures through the shucks::cards functions and checks
// the resulting pixels, sizes and cache keys. A test usually turns a pixmap into an image with
// Pixels, then samples single points with At or tallies a region with Count and a colour
// predicate. InkMask and EdgeLinesOf reduce an image to a shape or a number, so that pictures can
// be compared with each other. Regions and sample points are in logical units and are scaled by
// the image's own device pixel ratio, so the same numbers serve at each tested scale.
const QRgb kTableGreen = qRgb(0, 64, 0);
const QRgb kBoxGreen = qRgb(0, 191, 0);
const QRgb kBlack = qRgb(0, 0, 0);

// One fixed format makes exact pixel values and whole images comparable. It keeps the alpha
// channel, which the icon test needs to see a transparent corner.
QImage Pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The physical pixel under logical point (x, y).
QColor At(const QImage& image, qreal x, qreal y) {
    // The cast cuts the fraction off, so the result is the pixel that contains the point: x = 2.5
    // at a ratio of 1.5 gives 3.75 and reads column 3.
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr));
}

// The back's dark red (128, 0, 0) stays below the 150 limit and does not count as red here.
bool IsRed(const QColor& c) {
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
// kTableGreen (0, 64, 0) passes this test as well, so it cannot tell a table-coloured corner from
// black outline. Corners are compared by exact value instead.
bool IsDark(const QColor& c) {
    return c.red() < 80 && c.green() < 80 && c.blue() < 80;
}
bool IsWhite(const QColor& c) {
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}
// Gold and skin both have high red and green. The blue channel separates them: below 60 here,
// between 150 and 185 for skin.
bool IsGold(const QColor& c) {
    return c.red() > 200 && c.green() > 150 && c.blue() < 60;
}
bool IsSkin(const QColor& c) {
    return c.red() > 240 && c.green() > 190 && c.green() < 225 && c.blue() > 150 && c.blue() < 185;
}
bool IsBlue(const QColor& c) {
    return c.blue() > 150 && c.red() < 60 && c.green() < 110;
}
// kBoxGreen (0, 191, 0) also passes, so this means a robe only when counted inside a card face.
bool IsGreenRobe(const QColor& c) {
    return c.green() > 100 && c.red() < 40 && c.blue() < 80;
}

// Counts the physical pixels inside logical `rect` that satisfy `test`.
int Count(const QImage& image, const QRectF& rect, const std::function<bool(QColor)>& test) {
    // Both edges are rounded and the far one is left out, so adjoining rectangles share no pixel.
    // At 1.25, kInside runs from 2.5 to 87.5 across, which becomes columns 3 to 87. The rectangle
    // must lie within the image, as nothing is clipped.
    const qreal dpr = image.devicePixelRatio();
    int n = 0;
    for (int y = qRound(rect.top() * dpr); y < qRound(rect.bottom() * dpr); ++y) {
        for (int x = qRound(rect.left() * dpr); x < qRound(rect.right() * dpr); ++x) {
            n += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return n;
}

// Which pixels of `rect` carry ink (anything not near white), as a bit mask.
std::vector<bool> InkMask(const QImage& image, const QRectF& rect) {
    // The mask is filled row by row and carries no size, so two masks are comparable only when
    // taken from the same rectangle at the same scale. kRankBox at scale 1 covers columns 2 to 15
    // and rows 3 to 14, which gives 168 entries.
    std::vector<bool> mask;
    const qreal dpr = image.devicePixelRatio();
    for (int y = qRound(rect.top() * dpr); y < qRound(rect.bottom() * dpr); ++y) {
        for (int x = qRound(rect.left() * dpr); x < qRound(rect.right() * dpr); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The darkest channel falls the same way for red and black ink.
            mask.push_back(std::min({c.red(), c.green(), c.blue()}) < 128);
        }
    }
    return mask;
}

// Logical boxes on a card. The rank and suit sign boxes do not overlap, the index box spans the
// rows of both, and kInside starts 2 units in so that the black outline is not counted as ink.
const QRectF kRankBox(1.5, 3, 14, 12);
const QRectF kSuitSignBox(3, 16, 10, 10);
const QRectF kIndexBox(2, 3, 13, 23);
const QRectF kInside(2, 2, 68, 96);

// Edge lines under the pile's back: blue runs counted from the bottom of the
// middle column up to the first white pixel (the back's margin).
int EdgeLinesOf(const QImage& pile) {
    const int x = pile.width() / 2;
    int runs = 0;
    bool inBlue = false;
    // Walking upwards, a run is counted when blue begins, so a line's thickness at higher scales
    // does not matter. Blue, blue, black, blue, white gives 2. Checker below the pile is black or
    // green and adds nothing.
    for (int y = pile.height() - 1; y >= 0; --y) {
        const QColor c = pile.pixelColor(x, y);
        if (IsWhite(c)) {
            return runs;
        }
        const bool blue = IsBlue(c);
        if (blue && !inBlue) {
            ++runs;
        }
        inBlue = blue;
    }
    return -1;  // no back found at all
}

// Qt Test calls a slot's _data partner first and then runs the slot once per row. The column name
// and type must match the QFETCH(qreal, dpr) in the tests that use these rows.
void AddDprRows() {
    QTest::addColumn<qreal>("dpr");
    for (const qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
        QTest::newRow(qPrintable(QStringLiteral("dpr %1").arg(dpr))) << dpr;
    }
}

}  // namespace

class CardPicturesTest : public QObject {
    Q_OBJECT

  private slots:
    void sizesFollowTheScale_data() { AddDprRows(); }
    void sizesFollowTheScale() {
        QFETCH(qreal, dpr);
        struct Expect {
            QPixmap pixmap;
            int width;
            int height;
        };
        // Id 0 is the card back and 1 to 52 are the faces. Piles run from 0, the full pile, to 9,
        // the empty place.
        std::vector<Expect> all;
        for (int id = 0; id <= 52; ++id) {
            all.push_back({CardPicture(id, dpr), kCardWidth, kCardHeight});
        }
        for (int n = 0; n <= 9; ++n) {
            all.push_back({PilePicture(n, dpr), kPileWidth, kPileHeight});
        }
        for (int c = 0; c < 4; ++c) {
            all.push_back({CornerPicture(c, dpr), kCornerWidth, kCornerHeight});
        }
        all.push_back({BlankPicture(dpr), kCardWidth, kCardHeight});
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            all.push_back({KingIcon(size, dpr), size, size});
        }
        for (const Expect& e : all) {
            QVERIFY(!e.pixmap.isNull());
            QCOMPARE(e.pixmap.devicePixelRatio(), dpr);
            QCOMPARE(e.pixmap.width(), qRound(e.width * dpr));
            QCOMPARE(e.pixmap.height(), qRound(e.height * dpr));
            // Sizes that are not whole physical pixels round to the nearest one.
            const QSizeF logical = e.pixmap.deviceIndependentSize();
            // Rounding moves a length by at most half a physical pixel, which is 0.5 / dpr logical
            // units. A length of 71 at 1.5 is 106.5, rounds to 107 and reads back as 71.333,
            // exactly at the limit, so the tiny extra term absorbs floating-point error.
            QVERIFY(qAbs(logical.width() - e.width) <= 0.5 / dpr + 1e-9);
            QVERIFY(qAbs(logical.height() - e.height) <= 0.5 / dpr + 1e-9);
        }
    }

    void cardsHaveGreenCornersWhiteFacesBlackOutline_data() { AddDprRows(); }
    void cardsHaveGreenCornersWhiteFacesBlackOutline() {
        QFETCH(qreal, dpr);
        for (int id = 0; id <= 52; ++id) {
            const QImage card = Pixels(CardPicture(id, dpr));
            const int r = card.width() - 1;
            const int b = card.height() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
                QVERIFY2(card.pixel(corner) == kTableGreen, qPrintable(QString::number(id)));
            }
            QVERIFY(IsDark(card.pixelColor(0, card.height() / 2)));
            QVERIFY(IsDark(card.pixelColor(card.width() / 2, 0)));
            QVERIFY(IsWhite(At(card, 2.5, 50)));
            // Even ranks have no pip in the middle of the card, so the centre must be bare. The
            // loop includes the back, whose centre is dark red, so RankOf(0) must not yield one of
            // these ranks.
            const int rank = RankOf(id);
            if (rank == 2 || rank == 4 || rank == 6 || rank == 8 || rank == 10) {
                QVERIFY2(IsWhite(At(card, 36, 50)), qPrintable(QString::number(id)));
            }
        }
    }

    void redSuitsRedBlackSuitsBlack() {
        for (const qreal dpr : {1.0, 2.0}) {
            for (int id = 1; id <= 52; ++id) {
                const QImage card = Pixels(CardPicture(id, dpr));
                // Turned round, the bottom-right index lands in the same place.
                const QImage turned = card.mirrored(true, true);
                const bool red = SuitOf(id) == 1 || SuitOf(id) == 3;
                for (const QImage* image : {&card, &turned}) {
                    const int reds = Count(*image, kIndexBox, IsRed);
                    const int darks = Count(*image, kIndexBox, IsDark);
                    // Both halves matter: enough ink of the right colour shows the index was
                    // drawn, and zero of the other colour shows that no part of it used the wrong
                    // ink.
                    QVERIFY2(red ? reds > 20 && darks == 0 : darks > 20 && reds == 0,
                             qPrintable(QStringLiteral("card %1").arg(id)));
                }
                // Court cards are left out because their figures use colours besides the suit's
                // own. On number cards the whole inside must keep to one ink.
                if (RankOf(id) <= 10) {
                    QCOMPARE(Count(card, kInside, red ? IsDark : IsRed), 0);
                }
            }
        }
    }

    // Cards k and k + 26 share a colour: same rank glyph, and within a block of
    // 13 the suit sign is the same while it differs from the other blocks.
    void idsMapToRankAndSuit() {
        std::vector<std::vector<bool>> rankMasks(14);
        std::vector<std::vector<bool>> suitMasks(4);
        for (int id = 1; id <= 52; ++id) {
            const QImage card = Pixels(CardPicture(id, 1));
            const auto rankMask = InkMask(card, kRankBox);
            const auto suitMask = InkMask(card, kSuitSignBox);
            auto& seenRank = rankMasks[static_cast<std::size_t>(RankOf(id))];
            auto& seenSuit = suitMasks[static_cast<std::size_t>(SuitOf(id))];
            // An empty mask means this rank has not been met yet. The first card of a rank or suit
            // sets the reference, and later ones must match it bit for bit, whatever their colour.
            if (seenRank.empty()) {
                seenRank = rankMask;
            }
            if (seenSuit.empty()) {
                seenSuit = suitMask;
            }
            QVERIFY2(rankMask == seenRank, qPrintable(QStringLiteral("rank of %1").arg(id)));
            QVERIFY2(suitMask == seenSuit, qPrintable(QStringLiteral("suit of %1").arg(id)));
        }
        // Ranks start at 1, so slot 0 stays empty and is skipped. The remaining 13 masks make 78
        // pairs.
        for (std::size_t a = 1; a < rankMasks.size(); ++a) {
            for (std::size_t b = a + 1; b < rankMasks.size(); ++b) {
                QVERIFY(rankMasks[a] != rankMasks[b]);
            }
        }
        // Spades against clubs and diamonds against hearts: the same colour,
        // so only the shape tells them apart.
        QVERIFY(suitMasks[0] != suitMasks[2]);
        QVERIFY(suitMasks[1] != suitMasks[3]);
    }

    void backIsDarkRedFieldInWhiteMargin() {
        for (const qreal dpr : {1.0, 1.25, 1.5, 2.0}) {
            const QImage back = Pixels(CardPicture(0, dpr));
            QCOMPARE(At(back, 36, 50).rgb(), qRgb(128, 0, 0));
            QCOMPARE(At(back, 10, 10).rgb(), qRgb(128, 0, 0));
            QVERIFY(IsWhite(At(back, 2.5, 50)));
            // The field's red of 128 is too bright for IsDark, so this point proves a separate
            // dark line between the white margin and the field. At scale 1 it reads column 4, and
            // at scale 2 column 9.
            QVERIFY(IsDark(At(back, 4.5, 50)));
        }
    }

    void everyPictureDiffersFromEveryOther() {
        for (const qreal dpr : {1.0, 2.0}) {
            std::vector<QImage> cards;
            for (int id = 0; id <= 52; ++id) {
                cards.push_back(Pixels(CardPicture(id, dpr)));
            }
            // The back takes part too, so 53 pictures give 1378 pairs at each scale.
            for (std::size_t a = 0; a < cards.size(); ++a) {
                for (std::size_t b = a + 1; b < cards.size(); ++b) {
                    QVERIFY2(cards[a] != cards[b],
                             qPrintable(QStringLiteral("%1 = %2").arg(a).arg(b)));
                }
            }
        }
    }

    // The rank in the top-left corner keeps clear of the outline: the widest
    // index, "10", by no less than the others do.
    void indexKeepsItsMarginFromTheOutline() {
        // Finds the leftmost inked column in the rows of the rank. Column 0 is skipped because it
        // holds the outline, and each row searches only to the left of the best column so far.
        // Without any ink the image width comes back. The rank doubles as the card id, so this
        // looks at ids 1 to 13.
        auto leftMargin = [](int rank) {
            const QImage image =
                CardPicture(rank, 1.0).toImage().convertToFormat(QImage::Format_RGB32);
            int first = image.width();
            for (int y = 5; y <= 14; ++y) {
                for (int x = 1; x < 20 && x < first; ++x) {
                    if (qGray(image.pixel(x, y)) < 160) {
                        first = x;
                    }
                }
            }
            return first;
        };
        int others = 100;
        for (int rank = 1; rank <= 13; ++rank) {
            if (rank != 10) {
                others = std::min(others, leftMargin(rank));
            }
        }
        QVERIFY2(others >= 2, qPrintable(QString::number(others)));
        QVERIFY2(
            leftMargin(10) >= others,
            qPrintable(QStringLiteral("10 at %1, others from %2").arg(leftMargin(10)).arg(others)));
    }

    void courtCardsAreColouredNumberCardsAreNot() {
        for (int id = 1; id <= 52; ++id) {
            const QImage card = Pixels(CardPicture(id, 1));
            const int gold = Count(card, kInside, IsGold);
            const int skin = Count(card, kInside, IsSkin);
            const bool red = SuitOf(id) == 1 || SuitOf(id) == 3;
            // Any strong colour that is not the suit's own ink.
            const int robe = Count(card, kInside, [red](QColor c) {
                // Red counts as robe colour only on black suits. On a red suit it is also the ink
                // of the index and pips, and would make number cards fail.
                return IsBlue(c) || IsGreenRobe(c) || (!red && IsRed(c));
            });
            const QString name = QStringLiteral("card %1").arg(id);
            if (RankOf(id) >= kJack) {
                QVERIFY2(gold > 40 && skin > 40 && robe > 40, qPrintable(name));
            } else {
                QVERIFY2(gold == 0 && skin == 0 && robe == 0, qPrintable(name));
            }
        }
    }

    void pixmapsAreCachedPerIdAndScale() {
        const QPixmap first = CardPicture(17, 1.5);
        // Copies of one QPixmap share a cache key, while a freshly drawn one gets a new key even
        // if its pixels are the same. Equal keys therefore prove that the picture was reused.
        QCOMPARE(CardPicture(17, 1.5).cacheKey(), first.cacheKey());
        QVERIFY(CardPicture(17, 2).cacheKey() != first.cacheKey());
        QVERIFY(CardPicture(18, 1.5).cacheKey() != first.cacheKey());
        // Drawing the whole deck ahead must leave a picture that is already cached in place.
        DrawAllCards(1.5);
        QCOMPARE(CardPicture(17, 1.5).cacheKey(), first.cacheKey());

        // PictureFor has to hand out the same cached pixmaps as the direct calls, not a second
        // set. The icon kind carries no size and stands for kIconSize.
        QCOMPARE(PictureFor(Picture::card(17), 1.5).cacheKey(), first.cacheKey());
        QCOMPARE(PictureFor(Picture::pile(3), 1).cacheKey(), PilePicture(3, 1).cacheKey());
        QCOMPARE(PictureFor(Picture::blank(), 2).cacheKey(), BlankPicture(2).cacheKey());
        QCOMPARE(PictureFor(Picture::icon(), 1).cacheKey(), KingIcon(kIconSize, 1).cacheKey());
        QCOMPARE(CornerPicture(2, 1).cacheKey(), CornerPicture(2, 1).cacheKey());
    }

    void outOfRangeValuesGiveNullPixmaps() {
        QVERIFY(PictureFor(Picture::none(), 1).isNull());
        QVERIFY(CardPicture(-1, 1).isNull());
        QVERIFY(CardPicture(53, 1).isNull());
        QVERIFY(PictureFor(Picture::card(999), 1).isNull());
        QVERIFY(PilePicture(-1, 1).isNull());
        QVERIFY(PilePicture(10, 1).isNull());
        QVERIFY(CornerPicture(4, 1).isNull());
        QVERIFY(KingIcon(0, 1).isNull());
        // A scale that makes no sense is drawn at 100 %.
        for (const qreal dpr : {0.0, -2.0, qQNaN(), qInf(), 1000.0}) {
            QCOMPARE(CardPicture(5, dpr).devicePixelRatio(), 1.0);
            QCOMPARE(CardPicture(5, dpr).size(), QSize(kCardWidth, kCardHeight));
        }
    }

    void blankIsSolidBoxGreen() {
        for (const qreal dpr : {1.0, 1.25}) {
            const QImage blank = Pixels(BlankPicture(dpr));
            // Counts the pixels that differ, so zero means the whole picture is one colour. The
            // rectangle's edges round the same way as the pixmap's size, so the last row and
            // column are included at 1.25 too.
            QCOMPARE(Count(blank, QRectF(0, 0, kCardWidth, kCardHeight),
                           [](QColor c) { return c.rgb() != kBoxGreen; }),
                     0);
        }
    }

    void pileThinsAndSinks_data() { AddDprRows(); }
    void pileThinsAndSinks() {
        QFETCH(qreal, dpr);
        std::vector<int> lines;
        for (int n = 0; n <= 8; ++n) {
            lines.push_back(EdgeLinesOf(Pixels(PilePicture(n, dpr))));
        }
        // Nine piles go from ten edge lines to none, and each must have fewer than the one before.
        // A pile without a back gives -1, which breaks either this end value or the falling order.
        QCOMPARE(lines.front(), 10);
        QCOMPARE(lines.back(), 0);
        for (std::size_t n = 1; n < lines.size(); ++n) {
            QVERIFY2(lines[n] < lines[n - 1], qPrintable(QStringLiteral("pile %1").arg(n)));
        }
        // The full pile's back reaches the top; the last card leaves checker above it.
        const QImage full = Pixels(PilePicture(0, dpr));
        const QImage last = Pixels(PilePicture(8, dpr));
        QVERIFY(IsDark(full.pixelColor(full.width() / 2, 0)));
        // The checker alternates black and green, so one dark pixel at the top could still be
        // checker. Two dark neighbours cannot be, and must belong to the back's outline.
        QVERIFY(IsDark(full.pixelColor(full.width() / 2 + 1, 0)));
        QVERIFY(last.pixel(0, 0) == kBlack && last.pixel(1, 0) == kBoxGreen);
        QVERIFY(Count(last, QRectF(0, 30, 72, 90), IsBlue) > 1000);
    }

    void emptyPlaceIsCheckerOnly() {
        for (const qreal dpr : {1.0, 2.0}) {
            const QImage empty = Pixels(PilePicture(9, dpr));
            for (int y = 0; y < empty.height(); ++y) {
                for (int x = 0; x < empty.width(); ++x) {
                    // The parity is taken on physical pixels, so the checker's squares stay one
                    // device pixel wide at scale 2 instead of growing with it. The top-left pixel
                    // is black.
                    QCOMPARE(empty.pixel(x, y), ((x + y) & 1) != 0 ? kBoxGreen : kBlack);
                }
            }
        }
    }

    void cornersAreBlackOutsideTheArcCheckerInside() {
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            for (int c = 0; c < 4; ++c) {
                const QImage piece = Pixels(CornerPicture(c, dpr));
                const int right = piece.width() - 1;
                const int bottom = piece.height() - 1;
                // The window's own corner, then the corner that points into the table.
                const QPoint own((c & 1) != 0 ? right : 0, (c & 2) != 0 ? bottom : 0);
                const QPoint inner(right - own.x(), bottom - own.y());
                const QPoint step(own.x() == 0 ? 1 : -1, 0);
                QCOMPARE(piece.pixel(own), kBlack);
                QCOMPARE(piece.pixel(own + step), kBlack);
                const QRgb a = piece.pixel(inner);
                const QRgb b = piece.pixel(inner - step);
                // Which of the two is black depends on the piece's size in pixels, so either order
                // is accepted as long as the neighbours differ.
                QVERIFY((a == kBlack && b == kBoxGreen) || (a == kBoxGreen && b == kBlack));
                // About a quarter circle of the piece is table checker.
                const int green = Count(piece, QRectF(0, 0, kCornerWidth, kCornerHeight),
                                        [](QColor col) { return col.green() > 0; });
                // Half of a checker is black and not counted, so the green pixels are measured
                // against half the piece. A 20 by 20 piece has 400 pixels; a quarter circle covers
                // about 314, of which 157 are green, and 157 / 200 is 0.785, close to a quarter of
                // pi.
                const qreal share = green / (piece.width() * piece.height() / 2.0);
                QVERIFY2(share > 0.7 && share < 0.85, qPrintable(QString::number(share)));
            }
        }
    }

    void kingIconShowsACardAtEverySize() {
        for (const int size : {16, 32, 48, 64, 128, 256}) {
            for (const qreal dpr : {1.0, 2.0}) {
                const QImage icon = Pixels(KingIcon(size, dpr));
                const QRectF all(0, 0, size, size);
                const QString name = QStringLiteral("%1 @ %2").arg(size).arg(dpr);
                QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
                // The limit grows with the icon's area and uses whole-number division: 5 pixels at
                // size 16 and 1310 at size 256. Gold and red need just one pixel, since those
                // details can shrink to almost nothing in a small icon.
                QVERIFY2(Count(icon, all, IsWhite) > size * size / 50, qPrintable(name));
                QVERIFY2(Count(icon, all, IsGold) > 0, qPrintable(name));
                QVERIFY2(Count(icon, all, IsRed) > 0, qPrintable(name));
                QVERIFY2(Count(icon, all, IsBlue) > size * size / 50, qPrintable(name));
            }
        }
    }

    // Not a check: writes the pictures side by side for a person to look at.
    void contactSheet() {
        const QString folder = qEnvironmentVariable("SHUCKS_CARDS_SHEET");
        if (folder.isEmpty()) {
            QSKIP("set SHUCKS_CARDS_SHEET to a folder to write the contact sheets");
        }
        for (const qreal dpr : {1.0, 1.5, 2.0}) {
            constexpr int kGap = 6;
            constexpr int kStep = kCardWidth + kGap;
            // Four rows of thirteen cards, then 280 units for two more rows of 140: one for the
            // back, blank, corners and icons, one for the piles.
            const QSize logical(kGap + 13 * kStep, 4 * (kCardHeight + kGap) + 280);
            QImage sheet(logical * dpr, QImage::Format_RGB32);
            // The ratio must be set before the painter starts, so that the drawing below can use
            // logical coordinates at each scale.
            sheet.setDevicePixelRatio(dpr);
            sheet.fill(kTableGreen);
            QPainter p(&sheet);
            for (int id = 1; id <= 52; ++id) {
                // Subtracting 1 first puts 13 at the end of the first row and 14 at the start of
                // the second.
                const int row = (id - 1) / 13;
                const int col = (id - 1) % 13;
                p.drawPixmap(kGap + col * kStep, kGap + row * (kCardHeight + kGap),
                             CardPicture(id, dpr));
            }
            int y = kGap + 4 * (kCardHeight + kGap) + 4;
            p.drawPixmap(kGap, y, CardPicture(0, dpr));
            p.drawPixmap(kGap + kStep, y, BlankPicture(dpr));
            for (int c = 0; c < 4; ++c) {
                p.drawPixmap(kGap + (2 + c) * kStep, y, CornerPicture(c, dpr));
            }
            int x = kGap + 6 * kStep;
            for (const int size : {16, 32, 48, 64, 128}) {
                p.drawPixmap(x, y, KingIcon(size, dpr));
                // Icons differ in width, so x moves on by each one's own size instead of by a card
                // step.
                x += size + kGap;
            }
            y += 140;
            for (int n = 0; n <= 9; ++n) {
                p.drawPixmap(kGap + n * kStep, y, PilePicture(n, dpr));
            }
            // The painter must finish before the image is saved.
            p.end();
            const QString file = QStringLiteral("%1/cards-sheet-dpr%2.png").arg(folder).arg(dpr);
            // Saving does not create the folder, so a path that does not exist makes the test fail
            // here.
            QVERIFY2(sheet.save(file), qPrintable(file));
        }
    }
};

// QPixmap needs a running GUI application, which this macro creates before it runs the slots. The
// moc file is included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(CardPicturesTest)
#include "card_pictures_test.moc"
