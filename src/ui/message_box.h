// SPDX-License-Identifier: MIT
// The program's modal message boxes: a stop, question-mark or exclamation box
// with OK, or a Yes/No question without an icon that only its two buttons
// can close.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class QMessageBox;
class QWidget;

namespace shucks::ui {

// Shows the box of `type` (msg::Stop, msg::Question, msg::Exclamation or
// msg::YesNo) and returns msg::Ok, msg::Yes or msg::No.
std::int16_t ShowMessageBox(QWidget* parent, std::string_view text, std::string_view title,
                            std::int16_t type);

// The same box built and laid out, its window made but not shown: what is
// left for AnswerMessageBox is to put it on the screen.
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, std::string_view text,
                                             std::string_view title, std::int16_t type);

// Shows a box from BuildMessageBox until it is answered; returns as
// ShowMessageBox does.
std::int16_t AnswerMessageBox(QMessageBox& box, std::int16_t type);

// Builds and paints every kind of box once without showing it, so that the
// first box of a run appears as quickly as any later one.
void WarmMessageBoxes();

// Does the same once the first window of the program has been shown and
// painted, one kind of box at a time: start-up does not wait for it.
void WarmMessageBoxesAfterFirstWindow();

}  // namespace shucks::ui
