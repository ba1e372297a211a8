#include "windows/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/runtime_files.h"

namespace shucks::windows {

namespace {

// The largest uncompressed 32-bit bitmap of the largest accepted size, with
// room for its headers and palette.
constexpr std::size_t kMaxBitmapBytes =
    static_cast<std::size_t>(kMaxBitmapSide) * kMaxBitmapSide * 4 + 64 * 1024;

std::uint32_t Little(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// The plain kind of bitmap (24 bits a pixel, uncompressed, bottom-up, the
// pixels right after the headers, all of them present), decoded a row at a
// time; Qt's reader takes several times as long on it, and the about
// window waits for it. Anything else is left to Qt: a null image here.
QImage DecodePlain24(const std::string& b) {
    constexpr std::size_t kHeaders = 14 + 40;
    if (b.size() < kHeaders || b[0] != 'B' || b[1] != 'M' || Little(b, 10, 4) != kHeaders ||
        Little(b, 14, 4) != 40 || Little(b, 26, 2) != 1 || Little(b, 28, 2) != 24 ||
        Little(b, 30, 4) != 0 || Little(b, 46, 4) != 0) {
        return {};
    }
    const auto width = static_cast<std::int32_t>(Little(b, 18, 4));
    const auto height = static_cast<std::int32_t>(Little(b, 22, 4));
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return {};
    }
    const std::size_t stride = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    if (b.size() - kHeaders < stride * static_cast<std::size_t>(height)) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const auto* pixels = reinterpret_cast<const unsigned char*>(b.data()) + kHeaders;
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = pixels + stride * static_cast<std::size_t>(height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = qRgb(in[2], in[1], in[0]);
        }
    }
    image.setDotsPerMeterX(static_cast<std::int32_t>(Little(b, 38, 4)));
    image.setDotsPerMeterY(static_cast<std::int32_t>(Little(b, 42, 4)));
    return image;
}

// An uncompressed bitmap that ends before its last row: Qt's reader would
// hand back the missing rows filled with whatever memory held before.
bool PixelsMissing(const std::string& b) {
    if (b.size() < 34 || b[0] != 'B' || b[1] != 'M' || Little(b, 14, 4) < 40 ||
        Little(b, 30, 4) != 0) {
        return false;
    }
    const std::uint64_t width = Little(b, 18, 4);
    const auto height = static_cast<std::int32_t>(Little(b, 22, 4));
    const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::uint64_t bits = Little(b, 28, 2);
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return Little(b, 10, 4) + stride * rows > b.size();
}

}  // namespace

QImage LoadBitmap(std::string_view name) {
    const auto bytes = files::Read(name, kMaxBitmapBytes);
    if (!bytes || bytes->empty()) {
        return {};
    }
    const QByteArray data =
        QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));

    // Only the header is read here: the size it declares decides whether the
    // pixels are decoded at all.
    QBuffer header;
    header.setData(data);
    if (!header.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&header, "BMP");
    // A bitmap stored top row first declares a negative height.
    const QSize declared = reader.size();
    const QSize size(declared.width(), std::abs(declared.height()));
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxBitmapSide ||
        size.height() > kMaxBitmapSide) {
        return {};
    }

    if (PixelsMissing(*bytes)) {
        return {};
    }
    if (QImage plain = DecodePlain24(*bytes); !plain.isNull()) {
        return plain;
    }
    QImage image;
    if (!image.loadFromData(data, "BMP")) {
        return {};
    }
    return image;
}

}  // namespace shucks::windows
