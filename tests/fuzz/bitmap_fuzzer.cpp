// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to our own check of a bitmap's headers and to the
// bitmap loading of the about and farewell windows: each input is written as
// the picture file of a scratch folder, the fuzzer's working directory. A
// refused file must never become a picture, and a picture never exceeds the
// size limit; which refusals were reached is printed when the run ends.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "windows/bitmap.h"

namespace {

using shucks::windows::BitmapFault;

constexpr const char* kName = "aboutshu.bmp";
std::array<bool, shucks::windows::kBitmapFaultCount> reached{};

void Write(std::string_view bytes) {
    std::ofstream out(kName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", kName);
        std::abort();
    }
}

void Report() {
    int count = 0;
    for (const bool r : reached) {
        count += r ? 1 : 0;
    }
    std::fprintf(stderr, "bitmap check outcomes reached: %d of %d;", count,
                 shucks::windows::kBitmapFaultCount);
    for (int i = 0; i < shucks::windows::kBitmapFaultCount; ++i) {
        if (!reached[static_cast<std::size_t>(i)]) {
            std::fprintf(stderr, " missing \"%s\"",
                         shucks::windows::BitmapFaultName(static_cast<BitmapFault>(i)));
        }
    }
    std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/shucks-bitmap-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    std::atexit(Report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    shucks::windows::BitmapHeader header;
    const BitmapFault fault = shucks::windows::CheckBitmap(bytes, &header);
    reached[static_cast<std::size_t>(fault)] = true;
    if (fault == BitmapFault::None &&
        (header.width <= 0 || header.height <= 0 ||
         header.width > shucks::windows::kMaxBitmapSide ||
         header.height > shucks::windows::kMaxBitmapSide || header.pixelOffset > size)) {
        std::fprintf(stderr, "accepted headers out of bounds\n");
        std::abort();
    }
    Write(bytes);
    const QImage image = shucks::windows::LoadBitmap(kName);
    if (!image.isNull() && fault != BitmapFault::None) {
        std::fprintf(stderr, "a bitmap refused for \"%s\" was decoded\n",
                     shucks::windows::BitmapFaultName(fault));
        std::abort();
    }
    if (!image.isNull() && (image.width() > shucks::windows::kMaxBitmapSide ||
                            image.height() > shucks::windows::kMaxBitmapSide)) {
        std::fprintf(stderr, "a %dx%d picture was decoded\n", image.width(), image.height());
        std::abort();
    }
    return 0;
}
