// Writes the program's icon as PNG files of the given square sizes, drawn
// from the same King picture as the window icon, for the hicolor theme.
// Usage: shucks-render-icons OUTPUT_DIR SIZE...  (writes OUTPUT_DIR/SIZE.png)
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>
#include <cstdio>

#include "cards/card_pictures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "bad icon size %s\n", argv[i]);
            return 2;
        }
        // At ratio 1 the pixmap has exactly size x size pixels.
        const QPixmap icon = shucks::cards::KingIcon(size, 1.0);
        const QString file = out.filePath(QStringLiteral("%1.png").arg(size));
        if (icon.width() != size || icon.height() != size || !icon.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
