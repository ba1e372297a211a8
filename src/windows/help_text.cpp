// SPDX-License-Identifier: MIT
#include "windows/help_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace shucks::windows {

namespace {

// Decodes the raw bytes of a text file to UTF-8, then cuts them into spaced-out lines within two
// limits. BuildHelpText drives it: a UTF-16 mark picks the first decoder, otherwise the whole
// input is checked as UTF-8, and Windows-1252 is the fallback. Both decoders write through
// AppendUtf8 into a local string that the input view is then pointed at, so a single loop splits
// the lines for all three encodings. Nothing is kept between calls.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::uint32_t kReplacement = 0xFFFD;
constexpr std::string_view kLineTail = "\r\n\r\n";

// Code points of bytes 0x80 to 0x9F; 0 marks the undefined ones.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Takes `cp` as it is: callers keep it within U+10FFFF and replace lone surrogates first, as
// neither is checked here. 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 (without its mark) to UTF-8, at most `maxUnits` code units of it.
// A surrogate without its partner, and an odd last byte, become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::size_t maxUnits) {
    const std::size_t units = std::min(maxUnits, bytes.size() / 2);
    const auto unit = [&](std::size_t i) {
        // Without the unsigned step, a byte from 0x80 up would be sign-extended where char is
        // signed and spoil the other half of the unit.
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(units + units / 2);
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t u = unit(i);
        // The test of i + 1 comes before the reads of the next unit, which could otherwise lie
        // past the end.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Uses up this unit alone, so the one after it is still decoded in its own right.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    // When maxUnits ended the loop, the odd byte belongs to the part left out and gets no mark.
    if (units < maxUnits && bytes.size() % 2 != 0) {
        AppendUtf8(out, kReplacement);
    }
    return out;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80;  // bounds of the second byte, which rule out
        unsigned char hi = 0xBF;  // overlong forms, surrogates and > U+10FFFF
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF; with stray
        // continuation bytes they fall through to the refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            // ED A0 80 would be the surrogate U+D800; A0 is above 9F, so it is refused.
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The length is compared first, so a sequence cut off by the end of the input is refused
        // before p[i + 1] is read.
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) {
            return false;
        }
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
        }
        i += len;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 && c <= 0x9F) {
            const std::uint16_t cp = kHighControls[c - 0x80];
            AppendUtf8(out, cp != 0 ? cp : 0xFFFD);
        } else {
            // Outside 0x80 to 0x9F the byte is its own code point: E9 becomes C3 A9.
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string BuildHelpText(std::string_view bytes, std::size_t maxLines, std::size_t maxChars) {
    // Past this many bytes of Windows-1252 (a character each), or code units
    // of UTF-16 (a character may take two), one of the limits has been
    // reached, as each line takes a line end of at most two: the rest need
    // not be decoded. CR and LF stay themselves in every decoding, so lines
    // can be split afterwards.
    const bool small = maxChars >= bytes.size() || maxLines >= bytes.size();
    // The extra 1 leaves input over once a limit is used up, so the loop below still notices the
    // cut. Limits of 3 characters and 2 lines need 3 + 4 + 1 = 8 bytes.
    const std::size_t needed = small ? bytes.size() : maxChars + 2 * maxLines + 1;
    const std::size_t neededUnits = small ? bytes.size() : 2 * maxChars + 2 * maxLines + 2;
    std::string decoded;
    if (bytes.starts_with(kUtf16LeBom) || bytes.starts_with(kUtf16BeBom)) {
        // Saved as "Unicode" by Windows editors; neither mark is valid UTF-8.
        decoded = Utf16ToUtf8(bytes.substr(2), bytes.starts_with(kUtf16BeBom), neededUnits);
        // From here `bytes` looks into `decoded`, which must stay unchanged until the loop is
        // done.
        bytes = decoded;
    } else if (IsValidUtf8(bytes)) {
        if (bytes.starts_with(kBom)) {
            bytes.remove_prefix(kBom.size());
        }
    } else {
        decoded = Windows1252ToUtf8(bytes.substr(0, needed));
        bytes = decoded;
    }

    std::string text;
    // One budget for the whole text, not renewed for each line; line ends cost nothing.
    std::size_t charsLeft = maxChars;
    text.reserve(std::min(bytes.size(), 4 * std::min(maxChars, bytes.size())) +
                 2 * kLineTail.size() + kHelpCutNote.size());
    const auto isEnd = [&bytes](std::size_t i) { return bytes[i] == '\r' || bytes[i] == '\n'; };
    std::size_t start = 0;
    for (std::size_t lines = 0; start < bytes.size(); ++lines) {
        bool cut = lines == maxLines;
        std::size_t i = start;
        while (!cut && i < bytes.size() && !isEnd(i)) {
            // Only a character's first byte is charged, so running out stops in front of a whole
            // character and the result stays valid UTF-8.
            if (!IsContinuation(bytes[i])) {
                if (charsLeft == 0) {
                    cut = true;
                    break;
                }
                --charsLeft;
            }
            ++i;
        }
        // A cut right at a line's start adds no blank line before the note, while an empty line of
        // the file is kept. With maxChars 3, "abcd" gives "abc", then the note.
        if (i > start || !cut) {
            text.append(bytes.substr(start, i - start));
            text.append(kLineTail);
        }
        if (cut) {
            text.append(kHelpCutNote);
            text.append(kLineTail);
            break;
        }
        // Must come before bytes[i] is read below, as a last line without a line end leaves i at
        // the size.
        if (i == bytes.size()) {
            break;
        }
        start = i + 1;
        if (bytes[i] == '\r' && start < bytes.size() && bytes[start] == '\n') {
            ++start;
        }
    }
    return text;
}

}  // namespace shucks::windows
