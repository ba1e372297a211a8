// SPDX-License-Identifier: MIT
#include "windows/help_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace shucks::windows {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kLineTail = "\r\n\r\n";

// Code points of bytes 0x80 to 0x9F; 0 marks the undefined ones.
constexpr std::array<std::uint16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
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
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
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
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string BuildHelpText(std::string_view bytes, std::size_t maxLines, std::size_t maxChars) {
    std::string decoded;
    if (IsValidUtf8(bytes)) {
        if (bytes.substr(0, kBom.size()) == kBom) {
            bytes.remove_prefix(kBom.size());
        }
    } else {
        // Each byte is one character and each line takes at least one byte,
        // so past this many bytes one of the limits has been reached: the
        // rest need not be decoded.
        const std::size_t needed = (maxChars >= bytes.size() || maxLines >= bytes.size())
                                       ? bytes.size()
                                       : std::min(bytes.size(), maxChars + 2 * maxLines + 1);
        // CR and LF are the same bytes in both encodings, so lines can be
        // split after decoding.
        decoded = Windows1252ToUtf8(bytes.substr(0, needed));
        bytes = decoded;
    }

    std::string text;
    std::size_t charsLeft = maxChars;
    text.reserve(std::min(bytes.size(), 4 * std::min(maxChars, bytes.size())) +
                 2 * kLineTail.size() + kHelpCutNote.size());
    const auto isEnd = [&bytes](std::size_t i) { return bytes[i] == '\r' || bytes[i] == '\n'; };
    std::size_t start = 0;
    for (std::size_t lines = 0; start < bytes.size(); ++lines) {
        bool cut = lines == maxLines;
        std::size_t i = start;
        while (!cut && i < bytes.size() && !isEnd(i)) {
            if (!IsContinuation(bytes[i])) {
                if (charsLeft == 0) {
                    cut = true;
                    break;
                }
                --charsLeft;
            }
            ++i;
        }
        if (i > start || !cut) {
            text.append(bytes.substr(start, i - start));
            text.append(kLineTail);
        }
        if (cut) {
            text.append(kHelpCutNote);
            text.append(kLineTail);
            break;
        }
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
