// What a drag on the table carries: the name of the dragged control, under a
// MIME type of our own, so that every drop target reads the same thing
// whoever delivered the drop (the toolkit or a test).
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "game/game.h"

class QMimeData;

namespace shucks::ui {

inline constexpr char kControlMimeType[] = "application/x-shucks-control";

// "Deck" for the current card, "BoardLoc 5" for box 5.
QByteArray EncodeControl(DragSource source);

// The control named by `payload`; Kind::Other for anything that names no
// draggable control of ours (unknown names, boxes out of range, junk).
DragSource DecodeControl(const QByteArray& payload);

// The dragged control when `data` is one of our drags, nothing otherwise.
std::optional<DragSource> DraggedControl(const QMimeData* data);

}  // namespace shucks::ui
