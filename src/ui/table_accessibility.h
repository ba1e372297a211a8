// SPDX-License-Identifier: MIT
// The table as assistive technology sees it: each control named and given
// its state from the game, the decoration left out, and every change sent
// as the toolkit's accessibility events, so that a screen reader says what
// a sighted player sees without the player searching for it.
#pragma once

class QWidget;

namespace shucks {
class Game;
}

namespace shucks::ui {

// Brings the accessible table up to date with `game` and announces what
// changed. `table` is the bare table that holds the image controls; call it
// after every redraw.
void UpdateTableAccessibility(QWidget* table, const Game& game);

}  // namespace shucks::ui
