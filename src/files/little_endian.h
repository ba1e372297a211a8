// SPDX-License-Identifier: MIT
// Reading the little-endian fields of the run-time file formats (waves and
// bitmaps) out of a file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shucks::files {

// The unsigned `bytes`-byte field (1 to 4) at `at`; the caller has checked
// that it lies within `b`.
inline std::uint32_t Little(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

}  // namespace shucks::files
