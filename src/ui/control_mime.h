// SPDX-License-Identifier: MIT
// What a drag on the table carries: the name of the dragged control, under a
// MIME type of our own, so that every drop target reads the same thing
// whoever delivered the drop (the toolkit or a test).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "game/game.h"

class QDropEvent;
class QMimeData;
class QMouseEvent;
class QRect;

namespace shucks::ui {

inline constexpr char kControlMimeType[] = "application/x-shucks-control";
// Carries ThisCopy() beside the control, so that a drag from another running
// copy of the game, which carries the same type, is told apart.
inline constexpr char kCopyMimeType[] = "application/x-shucks-copy";

// A token of this running copy of the program, the same for all its drags.
QByteArray ThisCopy();

// "Deck" for the current card, "BoardLoc 5" for box 5.
QByteArray EncodeControl(DragSource source);

// The control named by `payload`; Kind::Other for anything that names no
// draggable control of ours (unknown names, boxes out of range, junk).
DragSource DecodeControl(const QByteArray& payload);

// The dragged control when `data` is a drag that this copy of the program
// started, nothing otherwise.
std::optional<DragSource> DraggedControl(const QMimeData* data);

// Accepts a drag entering, moving over or dropped on a control when it
// carries one of our controls, and turns any other drag away. Returns the
// dragged control when accepted.
std::optional<DragSource> AcceptIfOurs(QDropEvent* event);

// Turns a press and a release of the left button into a click, the way a
// button does: both on the widget, with no drag started in between.
class ClickTracker {
  public:
    void Press(const QMouseEvent* event);
    void Cancel() { pressed_ = false; }
    // True when this release completes a click inside `area`.
    bool Release(const QMouseEvent* event, const QRect& area);

  private:
    bool pressed_ = false;
};

}  // namespace shucks::ui
