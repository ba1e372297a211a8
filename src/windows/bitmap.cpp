// SPDX-License-Identifier: MIT
#include "windows/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// The plain kind of bitmap: 24 bits a pixel, uncompressed, bottom-up, the
// pixels right after the headers.
bool IsPlain24(const BitmapHeader& h) {
    return h.headerSize == kInfoHeader && h.pixelOffset == kFileHeader + kInfoHeader &&
           h.bits == 24 && h.compression == kRgb && !h.topDown;
}

// A plain bitmap, which CheckBitmap has passed, decoded here: Qt's reader
// takes several times as long on it, and the about window waits for it. Its
// rows are read straight into the end of the picture's own memory, top row
// first (one call for all of them), without a copy of the whole file; each
// row is then copied out and widened to four bytes a pixel in its place,
// from the top. A widened row ends before the next packed row begins, so
// no row is overwritten before it is widened.
// A null image when the file ends before its last row (it may have shrunk
// since it was checked).
QImage ReadPlain24(const files::OpenFile& file, std::string_view start, const BitmapHeader& h) {
    const std::size_t stride = (static_cast<std::size_t>(h.width) * 24 + 31) / 32 * 4;
    const auto rows = static_cast<std::size_t>(h.height);
    QImage image(h.width, h.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    const auto line = static_cast<std::size_t>(image.bytesPerLine());
    const auto total = static_cast<std::size_t>(image.sizeInBytes());
    if (stride > line || total != line * rows) {
        return {};
    }
    auto* const memory = reinterpret_cast<char*>(image.bits());
    char* const packed = memory + (total - stride * rows);
    std::vector<std::span<char>> pieces(rows);
    for (std::size_t j = 0; j < rows; ++j) {
        pieces[j] = std::span<char>(packed + (rows - 1 - j) * stride, stride);
    }
    if (!file.ReadAt(h.pixelOffset, pieces)) {
        return {};
    }
    // One byte more than a row, so that the last pixel of a row can be taken
    // as four bytes like the others.
    std::vector<unsigned char> row(stride + 1, 0);
    for (std::size_t y = 0; y < rows; ++y) {
        std::memcpy(row.data(), packed + y * stride, stride);
        auto* out = reinterpret_cast<QRgb*>(memory + y * line);
        const unsigned char* in = row.data();
        for (int x = 0; x < h.width; ++x, in += 3) {
            if constexpr (std::endian::native == std::endian::little) {
                // Blue, green, red and the next byte: the next byte's place
                // is alpha's, and that is set opaque.
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, in, sizeof pixel);
                out[x] = pixel | 0xff000000u;
            } else {
                out[x] = qRgb(in[2], in[1], in[0]);
            }
        }
    }
    image.setDotsPerMeterX(static_cast<std::int32_t>(Little(start, 38, 4)));
    image.setDotsPerMeterY(static_cast<std::int32_t>(Little(start, 42, 4)));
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

BitmapFault CheckBitmap(std::string_view bytes, BitmapHeader* header) {
    return CheckBitmap(bytes, bytes.size(), header);
}

// The headers and the palette are looked for in `b`, the start; only where
// the pixels lie is measured against the whole size.
BitmapFault CheckBitmap(std::string_view b, std::uint64_t size, BitmapHeader* header) {
    if (b.size() < std::min<std::uint64_t>(size, kBitmapHeadBytes)) {
        return BitmapFault::NotBitmap;  // not the start asked for
    }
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
    if (h.pixelOffset < masksEnd || h.pixelOffset > size) {
        return BitmapFault::PixelOffset;
    }
    if (h.compression == kRgb || h.compression == kBitFields) {
        const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
        if (stride * std::uint64_t(h.height) > size - h.pixelOffset) {
            return BitmapFault::PixelsMissing;
        }
    }
    if (header != nullptr) {
        *header = h;
    }
    return BitmapFault::None;
}

QImage LoadBitmap(std::string_view name) {
    const std::optional<files::OpenFile> file = files::Open(name);
    if (!file || file->Size() > kMaxBitmapBytes) {
        return {};
    }
    std::string start(
        static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kBitmapHeadBytes)), '\0');
    const std::span<char> head(start);
    BitmapHeader header;
    if (!file->ReadAt(0, std::span(&head, 1)) ||
        CheckBitmap(start, file->Size(), &header) != BitmapFault::None) {
        return {};
    }
    // The plain form, which every shipped picture has, is decoded here: our
    // check above has covered all of it, and asking the toolkit would load
    // its whole set of picture-format plugins before the first window.
    if (IsPlain24(header)) {
        return ReadPlain24(*file, start, header);
    }
    // Anything else goes to Qt whole, checked again as read: the file may
    // have changed since its start was.
    std::string whole(static_cast<std::size_t>(file->Size()), '\0');
    const std::span<char> all(whole);
    if (!file->ReadAt(0, std::span(&all, 1)) || CheckBitmap(whole) != BitmapFault::None) {
        return {};
    }
    const QByteArray data =
        QByteArray::fromRawData(whole.data(), static_cast<qsizetype>(whole.size()));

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

BitmapAhead::BitmapAhead(std::string name) : name_(std::move(name)) {
    try {
        image_ = std::async(std::launch::async, LoadBitmap, name_);
    } catch (const std::system_error&) {
        // No thread to be had: Take reads the picture itself.
    }
}

// Waits for a read still under way: the file is never left half read.
BitmapAhead::~BitmapAhead() = default;

QImage BitmapAhead::Take(std::string_view name) {
    if (image_.valid() && name == name_) {
        return image_.get();
    }
    return LoadBitmap(name);
}

}  // namespace shucks::windows
