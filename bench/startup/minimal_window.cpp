// SPDX-License-Identifier: MIT
// The yardstick for the start-up benchmark: the least a Qt 6 Widgets program
// does to put a window with a button on the screen.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Window"));
    window.resize(386, 436);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setGeometry(248, 272, 33, 21);
    QObject::connect(ok, &QPushButton::clicked, &app, &QApplication::quit);
    window.show();
    return QApplication::exec();
}
