// Reads a picture file of the working directory for the picture windows.
#pragma once

#include <QImage>
#include <string_view>

namespace shucks::windows {

// Pictures wider or taller than this are refused before they are decoded,
// so a bitmap that declares a huge size cannot exhaust memory.
inline constexpr int kMaxBitmapSide = 4096;

// The Windows bitmap `name` (bare name, looked up in the working directory),
// or a null image when it is missing, unreadable, not a bitmap, or too big.
QImage LoadBitmap(std::string_view name);

}  // namespace shucks::windows
