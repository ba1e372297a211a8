// SPDX-License-Identifier: MIT
// The wave files the program plays, by the bare names it asks for them.
#pragma once

#include <string_view>

namespace shucks::cue {

inline constexpr std::string_view Occupied = "copwhisl.wav";   // refusals at a box or the pile
inline constexpr std::string_view WrongBox = "obnowhs.wav";    // face card outside its kind
inline constexpr std::string_view Table = "siren.wav";         // dropped on the bare table
inline constexpr std::string_view BoardStuck = "ahoo.wav";     // lost: nothing to remove
inline constexpr std::string_view KingStuck = "laugh1.wav";    // lost: no corner for a King
inline constexpr std::string_view QueenStuck = "waah.wav";     // lost: no box for a Queen
inline constexpr std::string_view JackStuck = "bonewah.wav";   // lost: no box for a Jack
inline constexpr std::string_view WinWoo = "Woow1.wav";        // the win, first of four
inline constexpr std::string_view Applause = "applause.wav";   // the win, second and fourth
inline constexpr std::string_view PartyHorn = "parthorn.wav";  // the win, third
inline constexpr std::string_view Congrats = "congrats.wav";   // victory picture complete
inline constexpr std::string_view ThankYou = "Thankyou.wav";   // farewell window's OK

}  // namespace shucks::cue
