// SPDX-License-Identifier: MIT
// Reads a picture file of the working directory for the picture windows.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <string_view>

namespace shucks::windows {

// Pictures wider or taller than this are refused before they are decoded,
// so a bitmap that declares a huge size cannot exhaust memory.
inline constexpr int kMaxBitmapSide = 4096;

// Why our own look at a bitmap's headers refuses it before Qt decodes it, in
// the order the checks are made.
enum class BitmapFault {
    None,
    NotBitmap,      // too short for the headers' sizes, or no "BM"
    HeaderSize,     // an information header of a size no bitmap kind has
    HeaderPastEnd,  // the file ends inside the information header or its masks
    Size,           // no pixels, or wider or taller than kMaxBitmapSide
    Planes,         // more or fewer than one plane
    Bits,           // bits a pixel other than 1, 4, 8, 16, 24 or 32
    Compression,    // anything but plain, RLE of its own depth, or bit fields
    Palette,        // more colours than the depth has, or a palette past the end
    PixelOffset,    // the pixels said to start inside the headers (masks included)
                    // or past the end
    PixelsMissing,  // an uncompressed bitmap that ends before its last row
};
inline constexpr int kBitmapFaultCount = static_cast<int>(BitmapFault::PixelsMissing) + 1;

const char* BitmapFaultName(BitmapFault fault);

// What the headers say, once they passed.
struct BitmapHeader {
    std::uint32_t headerSize = 0;
    std::uint32_t pixelOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, also for a bitmap stored top row first
    bool topDown = false;
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
};

// Checks the headers of a Windows bitmap file held in `bytes`; `header`, if
// given, receives what they say when they pass.
BitmapFault CheckBitmap(std::string_view bytes, BitmapHeader* header = nullptr);

// Every header and palette a bitmap can have lies in this many bytes at its
// start.
inline constexpr std::size_t kBitmapHeadBytes = 4096;

// The same check made on the start of a file of `size` bytes: the whole
// file when it is shorter than kBitmapHeadBytes, else at least that much of
// it. The verdict is the one the whole file would get.
BitmapFault CheckBitmap(std::string_view start, std::uint64_t size, BitmapHeader* header);

// The Windows bitmap `name` (bare name, looked up in the working directory),
// or a null image when it is missing, unreadable, not a bitmap, or too big.
QImage LoadBitmap(std::string_view name);

// A bitmap read by LoadBitmap on a thread of its own from the moment this is
// made, for the window that shows it first: the about window's picture is
// read while the table is built rather than after it.
class BitmapAhead {
  public:
    explicit BitmapAhead(std::string name);
    BitmapAhead(const BitmapAhead&) = delete;
    BitmapAhead& operator=(const BitmapAhead&) = delete;
    ~BitmapAhead();

    // The picture read ahead, the first time it is asked for by its name;
    // read now, like LoadBitmap, at any other time or for any other name.
    QImage Take(std::string_view name);

  private:
    std::string name_;
    std::future<QImage> image_;
};

}  // namespace shucks::windows
