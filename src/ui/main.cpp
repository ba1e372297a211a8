// SPDX-License-Identifier: MIT
// The program: the card table, its start-up, then the event loop.
#include <QApplication>

#include "table_window.h"

int main(int argc, char** argv) {
    // The menu bar is drawn in the window. Without this the toolkit first asks
    // the session bus for a global menu service, a few milliseconds spent
    // for nothing before the table can appear.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Qt takes its own options; the game has none.
    QApplication app(argc, argv);
    shucks::ui::SetProgramIconAfterFirstWindow();

    shucks::ui::TableWindow window;
    // The about window is shown on its own: the table appears after it closes.
    window.StartUp();
    if (window.game().Ended()) {
        return 0;
    }
    window.show();
    return QApplication::exec();
}
