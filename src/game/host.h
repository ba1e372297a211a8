// SPDX-License-Identifier: MIT
// Everything that leaves the rules: cues, message boxes, the cursor, repaints,
// the modal windows and the end of the program. The Qt layer implements it;
// tests implement it with a scripted fake.
#pragma once

#include <cstdint>
#include <string_view>

namespace shucks {

// Message box types and answers, with the values of the classic dialog API.
namespace msg {
inline constexpr std::int16_t YesNo = 4;         // Yes and No, no icon, Yes the default
inline constexpr std::int16_t Stop = 16;         // OK, stop icon
inline constexpr std::int16_t Question = 32;     // OK, question-mark icon
inline constexpr std::int16_t Exclamation = 48;  // OK, exclamation icon

inline constexpr std::int16_t Ok = 1;
inline constexpr std::int16_t Yes = 6;
inline constexpr std::int16_t No = 7;
}  // namespace msg

class Host {
  public:
    virtual ~Host() = default;

    // Plays a wave file by bare name to its end. Only called while SoundOn is 1.
    virtual void PlayCue(std::string_view file) = 0;
    // Modal message box; returns msg::Ok, msg::Yes or msg::No.
    virtual std::int16_t ShowMessage(std::string_view text, std::string_view title,
                                     std::int16_t type) = 0;
    // The hourglass for the whole screen, or back to the default pointer.
    virtual void SetBusyCursor(bool busy) = 0;
    // Draws the current-card image now, before a modal question opens.
    virtual void RepaintDeck() = 0;
    // Modal windows: each returns when the player has closed it.
    virtual void ShowVictory() = 0;
    virtual void ShowFarewell() = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowHelp() = 0;
    // Ends the program. The engine runs nothing more after this call.
    virtual void EndProgram() = 0;
};

}  // namespace shucks
