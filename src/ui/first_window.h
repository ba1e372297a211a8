// SPDX-License-Identifier: MIT
// Work the program does once its first window is on the screen, so that
// start-up never waits for it.
#pragma once

#include <functional>

namespace shucks::ui {

// Runs `work` once, from the event loop, after the first expose of any of the
// program's windows has been handled (the window is painted first).
void AfterFirstWindow(std::function<void()> work);

}  // namespace shucks::ui
