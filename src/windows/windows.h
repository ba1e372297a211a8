// SPDX-License-Identifier: MIT
// The program's secondary windows, each shown modally: the call returns when
// the player has closed the window with its OK button.
#pragma once

#include <functional>
#include <string_view>

class QWidget;

namespace shucks {
class UniformSource;
}

namespace shucks::windows {

// Plays a cue by file name; the caller decides (SoundOn) whether it is heard.
using CuePlayer = std::function<void(std::string_view file)>;

// Makes `window` a dialog of the program for the window manager: a dialog
// (transient for its parent when it has one) that offers neither minimize
// nor maximize, and that comes straight back should it be minimized anyway,
// so that a modal window is never the one hidden thing the player must find.
// Where the toolkit would draw its own title bar (a Wayland compositor that
// leaves title bars to its clients), the window draws its own instead,
// without buttons: see DrawOwnTitleBar().
void MakeProgramDialog(QWidget* window);

// Makes `window` frameless with a title bar of its own at its top: its icon
// and whole title, no buttons, dragged to move the window. Its children (or,
// for a laid-out window, its layout) move down to make room.
void DrawOwnTitleBar(QWidget* window);

// Puts on the screen, before the program blocks (a cue plays to its end and
// nothing is painted meanwhile), what every window of the program shows
// now: each visible window is painted at once, and the display server (X11)
// or the compositor (Wayland) has taken every request made so far before
// this returns. Runs no event handler of the program.
void ShowOnScreenNow();

// Paints at once what is waiting to be painted in the program's windows
// and sends it to the display server or the compositor, without waiting for
// an answer: what the table shows now goes out before the program turns to
// slower work (building a message box), not behind it.
void PaintPendingNow();

class BitmapAhead;

// "About Shucks": the picture of aboutshu.bmp, read afresh at every opening
// (the first one may take it from `ahead`, read while the program started).
void ShowAbout(QWidget* parent, BitmapAhead* ahead = nullptr);

// "Shucks!": the farewell picture of artifct.bmp, maximized; its OK plays
// "Thankyou.wav" through `cue` before the window closes.
void ShowFarewell(QWidget* parent, const CuePlayer& cue);

// "Shucks! Help ": the text of shucks!.hep, read afresh at every opening.
void ShowHelp(QWidget* parent);

// The victory window: assembles the victory picture from sixteen tiles
// with numbers drawn from `rng`, then plays "congrats.wav" through `cue`.
void ShowVictory(QWidget* parent, UniformSource& rng, const CuePlayer& cue);

}  // namespace shucks::windows
