// SPDX-License-Identifier: MIT
// Turns the bytes of the help file into the text the help window shows: each
// line followed by an empty line, decoded to UTF-8. Plain C++, so it can be
// tested and fuzzed without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/runtime_files.h"

namespace shucks::windows {

// Every line becomes two lines of the text box, and the box needs time for
// each; a file of millions of empty lines would keep the window from opening
// for minutes. Real help files are a few hundred lines long.
inline constexpr std::size_t kMaxHelpLines = 150000;

// The text box lays out and shapes every character it holds before it can
// show the first line, at up to a microsecond each (combining accents cost
// the most); this many keep the window opening well within a second. Real
// help files hold a few thousand characters.
inline constexpr std::size_t kMaxHelpChars = 100000;

// A character with hundreds of accents stacked on it costs the text box time
// that grows faster than the accents' number (seven seconds for 200 000); no
// real script stacks more than a handful. Longer clusters keep this many
// code points.
inline constexpr std::ptrdiff_t kMaxHelpClusterCodePoints = 32;

// Breaking lines at word boundaries takes the text box time that grows with
// the square of a word's length: a text with a longer unbroken run than this
// is wrapped anywhere instead.
inline constexpr std::ptrdiff_t kLongHelpWord = 1000;

// A larger help file is not read at all; it is no help file.
inline constexpr std::size_t kMaxHelpFileBytes = files::kMaxFileBytes;

// Shown in place of the instructions when the help file is larger than
// kMaxHelpFileBytes.
inline constexpr std::string_view kHelpTooLargeText =
    "The instructions could not be shown: the help file \"shucks!.hep\" is too large "
    "(more than 64 MiB).";
static_assert(kMaxHelpFileBytes == 64u * 1024u * 1024u, "kHelpTooLargeText names the limit");

// Shown as the last line when a file has more lines or characters than are
// kept.
inline constexpr std::string_view kHelpCutNote = "[The rest of the help file is too long to show.]";

// Splits `bytes` into lines and appends each line, then "\r\n\r\n", to the
// result. A line ends at CR, at CR LF (one line end), or at an LF standing
// alone: help files saved on Unix end their lines with LF only, and a player
// expects them to read the same. A last line without a line end still counts;
// an empty input gives an empty text. After `maxLines` lines, or once
// `maxChars` characters (code points) of the file are in the text, the rest
// is left out and kHelpCutNote stands as the last line.
//
// A file that starts with the byte order mark of UTF-16, little- or
// big-endian, is read as that (the mark dropped; a surrogate without its
// partner and an odd last byte become U+FFFD). Any other file that is valid
// UTF-8 throughout is taken as UTF-8 (a leading byte order mark is dropped);
// the rest is read as Windows-1252. The result is always valid UTF-8.
std::string BuildHelpText(std::string_view bytes, std::size_t maxLines = kMaxHelpLines,
                          std::size_t maxChars = kMaxHelpChars);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Windows-1252 to UTF-8. The five bytes that code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+FFFD.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace shucks::windows
