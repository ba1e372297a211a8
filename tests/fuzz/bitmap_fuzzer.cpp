// Feeds arbitrary bytes to the bitmap loading of the about and farewell
// windows: each input is written as the picture file of a scratch folder,
// the fuzzer's working directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "windows/bitmap.h"

namespace {

constexpr const char* kName = "aboutshu.bmp";

void Write(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(kName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", kName);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/shucks-bitmap-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Write(data, size);
    const QImage image = shucks::windows::LoadBitmap(kName);
    if (!image.isNull() && (image.width() > shucks::windows::kMaxBitmapSide ||
                            image.height() > shucks::windows::kMaxBitmapSide)) {
        std::fprintf(stderr, "a %dx%d picture was decoded\n", image.width(), image.height());
        std::abort();
    }
    return 0;
}
