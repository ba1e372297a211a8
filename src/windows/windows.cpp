#include "windows/windows.h"

#include "windows/dialogs.h"

namespace shucks::windows {

void ShowAbout(QWidget* parent) {
    AboutShu window(parent);
    window.exec();
}

void ShowFarewell(QWidget* parent, const CuePlayer& cue) {
    EndShucks window(parent, cue);
    window.exec();
}

void ShowHelp(QWidget* parent) {
    HelpForm window(parent);
    window.exec();
}

void ShowVictory(QWidget* parent, UniformSource& rng, const CuePlayer& cue) {
    Champpic window(parent, rng, cue);
    window.exec();
}

}  // namespace shucks::windows
