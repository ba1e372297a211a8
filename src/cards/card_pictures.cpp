// SPDX-License-Identifier: MIT
// The cache in front of the drawing code: every picture is drawn the first
// time it is asked for at a given scale, then handed out as the same pixmap.
#include "cards/card_pictures.h"

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <QCoreApplication>

#include "painting.h"

namespace shucks::cards {
namespace {

enum class Kind { Card, Pile, Corner, Blank, Icon };

struct Key {
    Kind kind;
    int index;
    qint64 milliDpr;
    friend auto operator<=>(const Key&, const Key&) = default;
};

std::map<Key, QPixmap>& Cache() {
    static std::map<Key, QPixmap> cache;
    return cache;
}

// Pixmaps must go before the application that owns the windowing system does.
void ClearCache() {
    Cache().clear();
}

// A nonsensical scale is read as 100 %, never as a huge or empty image.
qreal SaneDpr(qreal dpr) {
    return std::isfinite(dpr) && dpr >= 0.25 && dpr <= 8 ? dpr : 1.0;
}

template <typename Draw>
QPixmap Cached(Kind kind, int index, qreal dpr, Draw draw) {
    dpr = SaneDpr(dpr);
    const Key key{kind, index, std::llround(dpr * 1000)};
    auto& cache = Cache();
    if (const auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    if (cache.empty()) {
        qAddPostRoutine(ClearCache);
    }
    QPixmap pixmap = QPixmap::fromImage(draw(dpr));
    cache.emplace(key, pixmap);
    return pixmap;
}

}  // namespace

QPixmap CardPicture(int id, qreal dpr) {
    if (id < 0 || id > 52) {
        return {};
    }
    return Cached(Kind::Card, id, dpr, [id](qreal d) { return detail::DrawCard(id, d); });
}

QPixmap PilePicture(int n, qreal dpr) {
    if (n < 0 || n > 9) {
        return {};
    }
    return Cached(Kind::Pile, n, dpr, [n](qreal d) { return detail::DrawPile(n, d); });
}

QPixmap BlankPicture(qreal dpr) {
    return Cached(Kind::Blank, 0, dpr, [](qreal d) { return detail::DrawBlank(d); });
}

QPixmap CornerPicture(int corner, qreal dpr) {
    if (corner < 0 || corner > 3) {
        return {};
    }
    return Cached(Kind::Corner, corner, dpr,
                  [corner](qreal d) { return detail::DrawCorner(corner, d); });
}

QPixmap KingIcon(int size, qreal dpr) {
    if (size < 1 || size > 1024) {
        return {};
    }
    return Cached(Kind::Icon, size, dpr, [size](qreal d) { return detail::DrawKingIcon(size, d); });
}

QPixmap PictureFor(const Picture& picture, qreal dpr) {
    switch (picture.kind) {
        case Picture::Kind::Blank:
            return BlankPicture(dpr);
        case Picture::Kind::Card:
            return CardPicture(picture.index, dpr);
        case Picture::Kind::Pile:
            return PilePicture(picture.index, dpr);
        case Picture::Kind::Icon:
            return KingIcon(kIconSize, dpr);
        case Picture::Kind::None:
            break;
    }
    return {};
}

void DrawAllCards(qreal dpr) {
    dpr = SaneDpr(dpr);
    for (int id = 0; id <= 52; ++id) {
        const QPixmap pixmap = QPixmap::fromImage(detail::DrawCard(id, dpr));
        Q_UNUSED(pixmap);
    }
}

}  // namespace shucks::cards
