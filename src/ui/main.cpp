// SPDX-License-Identifier: MIT
// The program: the card table, its start-up, then the event loop.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>

#include <cerrno>
#include <cstdio>

#include "files/working_folder.h"
#include "game/cues.h"
#include "message_box.h"
#include "sound/cue_player.h"
#include "table_window.h"

namespace {

// The accessibility bus, like every service of the desktop, is found through
// the session bus. With none to be found the D-Bus library would start one
// of its own, running dbus-launch from the PATH, again for each part of the
// toolkit that asks. The game starts no other program: with no session bus
// there is simply no accessibility. The library's own places for an address
// stay as they are: the variable, then the bus socket of the runtime folder.
void KeepToTheSessionBusThereIs() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &st) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_uid == getuid()) {
        return;
    }
    // An address of no transport: refused at once, and nothing is started.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "none:");
}

}  // namespace

int main(int argc, char** argv) {
    KeepToTheSessionBusThereIs();
    shucks::sound::AskPipeWireForShortCycles();
    // The game reads its files from the working directory only, so a player
    // can start it in a folder of replacements. Started anywhere else it
    // plays without sound or pictures: one line says why.
    namespace cue = shucks::cue;
    if (!shucks::files::HoldsAnyOf({cue::Occupied, cue::WrongBox, cue::Table, cue::BoardStuck,
                                    cue::KingStuck, cue::QueenStuck, cue::JackStuck, cue::WinWoo,
                                    cue::Applause, cue::PartyHorn, cue::Congrats, cue::ThankYou,
                                    "shucks!.hep", "aboutshu.bmp", "artifct.bmp"})) {
        std::fprintf(stderr,
                     "%s: the working directory holds none of the game's sounds, pictures "
                     "or help; it plays without them. Start it in the folder of its files.\n",
                     program_invocation_short_name);
    }
    // The menu bar is drawn in the window. Without this the toolkit first asks
    // the session bus for a global menu service, a few milliseconds spent
    // for nothing before the table can appear.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // Qt takes its own options; the game has none.
    QApplication app(argc, argv);
    // The desktop entry's id: a shell ties the window to its launcher by it
    // (the app id on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.shucks.Solitaire"));
    shucks::ui::SetProgramIconAfterFirstWindow();
    shucks::ui::WarmMessageBoxesAfterFirstWindow();

    shucks::ui::TableWindow window;
    // The about window is shown on its own: the table appears after it closes.
    window.StartUp();
    if (window.game().Ended()) {
        return 0;
    }
    window.show();
    return QApplication::exec();
}
