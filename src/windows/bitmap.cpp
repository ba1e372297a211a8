#include "windows/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "files/runtime_files.h"

namespace shucks::windows {

namespace {

// The largest uncompressed 32-bit bitmap of the largest accepted size, with
// room for its headers and palette.
constexpr std::size_t kMaxBitmapBytes =
    static_cast<std::size_t>(kMaxBitmapSide) * kMaxBitmapSide * 4 + 64 * 1024;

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
    const QSize size = reader.size();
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
