// SPDX-License-Identifier: MIT
#include "windows/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/little_endian.h"
#include "files/runtime_files.h"

namespace shucks::windows {

namespace {

// The largest uncompressed 32-bit bitmap of the largest accepted size, with
// room for its headers and palette.
constexpr std::size_t kMaxBitmapBytes =
    static_cast<std::size_t>(kMaxBitmapSide) * kMaxBitmapSide * 4 + 64 * 1024;

using files::Little;

constexpr std::size_t kFileHeader = 14;
constexpr std::uint32_t kCoreHeader = 12;  // the oldest kind, 16-bit sizes
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

bool KnownHeaderSize(std::uint32_t size) {
    // Core, info, its two extensions with masks, OS/2's second, V4 and V5.
    for (const std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known) {
            return true;
        }
    }
    return false;
}

// The plain kind of bitmap (24 bits a pixel, uncompressed, bottom-up, the
// pixels right after the headers, all of them present), decoded a row at a
// time; Qt's reader takes several times as long on it, and the about
// window waits for it. Anything else is left to Qt: a null image here.
QImage DecodePlain24(const std::string& b, const BitmapHeader& h) {
    if (h.headerSize != kInfoHeader || h.pixelOffset != kFileHeader + kInfoHeader || h.bits != 24 ||
        h.compression != kRgb || h.topDown) {
        return {};
    }
    const std::size_t stride = (static_cast<std::size_t>(h.width) * 24 + 31) / 32 * 4;
    QImage image(h.width, h.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const auto* pixels = reinterpret_cast<const unsigned char*>(b.data()) + h.pixelOffset;
    for (int y = 0; y < h.height; ++y) {
        const unsigned char* in = pixels + stride * static_cast<std::size_t>(h.height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x, in += 3) {
            out[x] = qRgb(in[2], in[1], in[0]);
        }
    }
    image.setDotsPerMeterX(static_cast<std::int32_t>(Little(b, 38, 4)));
    image.setDotsPerMeterY(static_cast<std::int32_t>(Little(b, 42, 4)));
    return image;
}

}  // namespace

const char* BitmapFaultName(BitmapFault fault) {
    switch (fault) {
        case BitmapFault::None:
            return "none";
        case BitmapFault::NotBitmap:
            return "not a bitmap";
        case BitmapFault::HeaderSize:
            return "header size";
        case BitmapFault::HeaderPastEnd:
            return "header past the end";
        case BitmapFault::Size:
            return "picture size";
        case BitmapFault::Planes:
            return "planes";
        case BitmapFault::Bits:
            return "bits a pixel";
        case BitmapFault::Compression:
            return "compression";
        case BitmapFault::Palette:
            return "palette";
        case BitmapFault::PixelOffset:
            return "pixel offset";
        case BitmapFault::PixelsMissing:
            return "pixels missing";
    }
    return "?";
}

BitmapFault CheckBitmap(std::string_view b, BitmapHeader* header) {
    if (b.size() < kFileHeader + 4 || b[0] != 'B' || b[1] != 'M') {
        return BitmapFault::NotBitmap;
    }
    BitmapHeader h;
    h.headerSize = Little(b, kFileHeader, 4);
    if (!KnownHeaderSize(h.headerSize)) {
        return BitmapFault::HeaderSize;
    }
    const std::uint64_t headersEnd = kFileHeader + std::uint64_t{h.headerSize};
    if (headersEnd > b.size()) {
        return BitmapFault::HeaderPastEnd;
    }
    const bool core = h.headerSize == kCoreHeader;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t colours = 0;
    if (core) {
        width = Little(b, 18, 2);
        height = Little(b, 20, 2);
        planes = Little(b, 22, 2);
        h.bits = static_cast<std::uint16_t>(Little(b, 24, 2));
    } else {
        width = static_cast<std::int32_t>(Little(b, 18, 4));
        height = static_cast<std::int32_t>(Little(b, 22, 4));
        planes = Little(b, 26, 2);
        h.bits = static_cast<std::uint16_t>(Little(b, 28, 2));
        h.compression = Little(b, 30, 4);
        colours = Little(b, 46, 4);
    }
    h.topDown = height < 0;
    height = h.topDown ? -height : height;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return BitmapFault::Size;
    }
    h.width = static_cast<std::int32_t>(width);
    h.height = static_cast<std::int32_t>(height);
    if (planes != 1) {
        return BitmapFault::Planes;
    }
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32) {
        return BitmapFault::Bits;
    }
    // Run-length pixels are stored bottom row first only.
    const bool compressionFits = h.compression == kRgb ||
                                 (h.compression == kRle8 && h.bits == 8 && !h.topDown) ||
                                 (h.compression == kRle4 && h.bits == 4 && !h.topDown) ||
                                 (h.compression == kBitFields && (h.bits == 16 || h.bits == 32));
    if (!compressionFits) {
        return BitmapFault::Compression;
    }
    // The plain information header keeps its three bit-field masks after
    // itself (the later kinds hold them inside): they belong to the headers,
    // and pixels said to start among them are as wrong as pixels inside the
    // header. (A bit-field bitmap has no palette, so nothing else lies
    // between the masks and the pixels.)
    std::uint64_t masksEnd = headersEnd;
    if (h.compression == kBitFields && h.headerSize == kInfoHeader) {
        masksEnd += 12;
        if (masksEnd > b.size()) {
            return BitmapFault::HeaderPastEnd;
        }
    }
    if (h.bits <= 8) {
        const std::uint32_t most = 1u << h.bits;
        if (colours > most) {
            return BitmapFault::Palette;
        }
        const std::uint64_t paletteEnd =
            headersEnd + std::uint64_t{colours != 0 ? colours : most} * (core ? 3u : 4u);
        if (paletteEnd > b.size()) {
            return BitmapFault::Palette;
        }
    }
    h.pixelOffset = Little(b, 10, 4);
    if (h.pixelOffset < masksEnd || h.pixelOffset > b.size()) {
        return BitmapFault::PixelOffset;
    }
    if (h.compression == kRgb || h.compression == kBitFields) {
        const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
        if (stride * std::uint64_t(h.height) > b.size() - h.pixelOffset) {
            return BitmapFault::PixelsMissing;
        }
    }
    if (header != nullptr) {
        *header = h;
    }
    return BitmapFault::None;
}

QImage LoadBitmap(std::string_view name) {
    const auto bytes = files::Read(name, kMaxBitmapBytes);
    if (!bytes) {
        return {};
    }
    BitmapHeader header;
    if (CheckBitmap(*bytes, &header) != BitmapFault::None) {
        return {};
    }
    // The plain form, which every shipped picture has, is decoded here: our
    // check above has covered all of it, and asking the toolkit would load
    // its whole set of picture-format plugins before the first window.
    if (QImage plain = DecodePlain24(*bytes, header); !plain.isNull()) {
        return plain;
    }
    const QByteArray data =
        QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));

    // Qt's own reading of the size is asked as well: the two readings of
    // the headers must agree that the picture is not too big.
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&buffer, "BMP");
    // A bitmap stored top row first declares a negative height.
    const QSize declared = reader.size();
    const QSize size(declared.width(), std::abs(declared.height()));
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxBitmapSide ||
        size.height() > kMaxBitmapSide) {
        return {};
    }

    QImage image;
    if (!image.loadFromData(data, "BMP")) {
        return {};
    }
    return image;
}

}  // namespace shucks::windows
