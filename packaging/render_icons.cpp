// SPDX-License-Identifier: MIT
// Writes the program's icon as PNG files of the given square sizes for the
// hicolor theme. From 48 px up it is the King picture of the window icon; at
// 16, 24 and 32 px that picture's face and side letters blur into a smudge,
// so those sizes are drawn pixel by pixel: the King card shows a crown over a
// large "K", between the two blue cards.
// Usage: shucks-render-icons OUTPUT_DIR SIZE...  (writes OUTPUT_DIR/SIZE.png)
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "cards/card_pictures.h"

namespace {

// One hand-drawn size: where the cards stand, and the crown and letter
// drawn for it ('#' is ink, anything else is left alone).
struct SmallIcon {
    int size;
    int cardLeft, cardRight;  // columns of the King card's outline
    int sideTop, sideBottom;  // rows of the blue cards' outline
    int top;                  // first row of the crown
    int gap;                  // rows between crown and letter
    std::initializer_list<const char*> crown;
    std::initializer_list<const char*> letter;
    std::initializer_list<const char*> sideLetter;  // empty: the blue cards are too narrow
};

// clang-format off
const SmallIcon kSmallIcons[] = {
    {16, 3, 12, 2, 13, 2, 1,
     {"#.##.#",
      "######",
      "######"},
     {"##..##",
      "##.##.",
      "####..",
      "###...",
      "###...",
      "####..",
      "##.##.",
      "##..##"},
     {}},
    {24, 4, 19, 3, 20, 3, 2,
     {"#...##...#",
      "##.####.##",
      "##########",
      "##########"},
     {"###...##",
      "###..###",
      "###.###.",
      "######..",
      "#####...",
      "####....",
      "#####...",
      "######..",
      "###.###.",
      "###..###",
      "###...##"},
     {}},
    {32, 6, 25, 4, 27, 5, 3,
     {"#....##....#",
      "##..####..##",
      "###.####.###",
      "############",
      "############"},
     {"###....###",
      "###...###.",
      "###..###..",
      "###.###...",
      "######....",
      "#####.....",
      "####......",
      "####......",
      "#####.....",
      "######....",
      "###.###...",
      "###..###..",
      "###...###.",
      "###....###"},
     {"#..#",
      "#.#.",
      "##..",
      "#.#.",
      "#..#"}},
};
// clang-format on

const QColor kOutline(0, 0, 0);
const QColor kCardWhite(255, 255, 255);
const QColor kBlue(0, 48, 200);
// Darker than the large icon's gold: the crown stands on white here.
const QColor kCrownGold(214, 150, 0);
const QColor kGold(236, 184, 0);
const QColor kRed(200, 24, 24);

void FillRect(QImage& image, int left, int top, int right, int bottom, const QColor& colour) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            image.setPixelColor(x, y, colour);
        }
    }
}

// A card: a one-pixel outline round a filled inside.
void Card(QImage& image, int left, int top, int right, int bottom, const QColor& inside) {
    FillRect(image, left, top, right, bottom, kOutline);
    FillRect(image, left + 1, top + 1, right - 1, bottom - 1, inside);
}

void Stamp(QImage& image, int left, int top, std::initializer_list<const char*> rows,
           const QColor& colour) {
    int y = top;
    for (const char* row : rows) {
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == '#') {
                image.setPixelColor(left + x, y, colour);
            }
        }
        ++y;
    }
}

int Width(std::initializer_list<const char*> rows) {
    return rows.size() == 0 ? 0 : static_cast<int>(std::strlen(*rows.begin()));
}

int Height(std::initializer_list<const char*> rows) {
    return static_cast<int>(rows.size());
}

QImage DrawSmall(const SmallIcon& icon) {
    const int s = icon.size;
    QImage image(s, s, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    // The blue cards first: the King card covers their inner edges.
    Card(image, 0, icon.sideTop, icon.cardLeft, icon.sideBottom, kBlue);
    Card(image, icon.cardRight, icon.sideTop, s - 1, icon.sideBottom, kBlue);
    if (icon.sideLetter.size() != 0) {
        const int rows = Height(icon.sideLetter);
        const int y = (icon.sideTop + icon.sideBottom + 1 - rows) / 2;
        Stamp(image, 1, y, icon.sideLetter, kGold);
        Stamp(image, s - 1 - Width(icon.sideLetter), y, icon.sideLetter, kGold);
    }

    Card(image, icon.cardLeft, 0, icon.cardRight, s - 1, kCardWhite);
    // Rounded corners, one pixel each.
    for (const int x : {icon.cardLeft, icon.cardRight}) {
        const int inward = x == icon.cardLeft ? 1 : -1;
        for (const int y : {0, s - 1}) {
            image.setPixelColor(x, y, Qt::transparent);
            image.setPixelColor(x + inward, y + (y == 0 ? 1 : -1), kOutline);
        }
    }

    const int inside = icon.cardLeft + 1;
    const int insideWidth = icon.cardRight - icon.cardLeft - 1;
    Stamp(image, inside + (insideWidth - Width(icon.crown)) / 2, icon.top, icon.crown, kCrownGold);
    Stamp(image, inside + (insideWidth - Width(icon.letter)) / 2,
          icon.top + Height(icon.crown) + icon.gap, icon.letter, kRed);
    return image;
}

std::optional<QImage> HandDrawn(int size) {
    for (const SmallIcon& icon : kSmallIcons) {
        if (icon.size == size) {
            return DrawSmall(icon);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "bad icon size %s\n", argv[i]);
            return 2;
        }
        // At ratio 1 the pixmap has exactly size x size pixels.
        const std::optional<QImage> small = HandDrawn(size);
        const QImage icon = small ? *small : shucks::cards::KingIcon(size, 1.0).toImage();
        const QString file = out.filePath(QStringLiteral("%1.png").arg(size));
        if (icon.width() != size || icon.height() != size || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
