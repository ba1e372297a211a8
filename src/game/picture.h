// SPDX-License-Identifier: MIT
// Pictures and image controls as plain values: what the rules read and write
// on the table's controls, and what the window draws from.
#pragma once

#include <cstdint>

namespace shucks {

// A picture is a value; two controls show "the same picture" when these compare
// equal. The Qt layer maps each value to the pixmap it stands for.
struct Picture {
    enum class Kind : std::uint8_t {
        None,   // no picture at all
        Blank,  // the blank-box picture held by `blankcard`
        Card,   // card k of the card picture set, 0 (the back) to 52
        Pile,   // deck-pile picture n, 0 (full pile) to 9 (the empty place)
        Icon,   // the King icon: the window's icon and the drag icon
    };

    Kind kind = Kind::None;
    std::int16_t index = 0;

    static constexpr Picture none() { return {}; }
    static constexpr Picture blank() { return {Kind::Blank, 0}; }
    static constexpr Picture card(std::int16_t id) { return {Kind::Card, id}; }
    static constexpr Picture pile(std::int16_t n) { return {Kind::Pile, n}; }
    static constexpr Picture icon() { return {Kind::Icon, 0}; }

    friend constexpr bool operator==(const Picture&, const Picture&) = default;
};

// The switches of one image control that the game flips at run time.
struct Image {
    Picture picture;
    bool shown = true;
    bool enabled = true;
    bool draggable = false;  // drag mode automatic: a press starts a drag, no click
    bool stretch = false;    // off: the control takes the size of its picture
    bool border = false;
    Picture dragIcon;

    friend constexpr bool operator==(const Image&, const Image&) = default;
};

}  // namespace shucks
