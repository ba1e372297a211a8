// SPDX-License-Identifier: MIT
// The program's modal message boxes: a stop, question-mark or exclamation box
// with OK, or a Yes/No question without an icon that only its two buttons
// can close.
#pragma once

#include <cstdint>
#include <string_view>

class QWidget;

namespace shucks::ui {

// Shows the box of `type` (msg::Stop, msg::Question, msg::Exclamation or
// msg::YesNo) and returns msg::Ok, msg::Yes or msg::No.
std::int16_t ShowMessageBox(QWidget* parent, std::string_view text, std::string_view title,
                            std::int16_t type);

}  // namespace shucks::ui
