// SPDX-License-Identifier: MIT
#include "windows/help_text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace shucks::windows {
namespace {

// Each line of the built text closes with its own CR LF and then an empty line, so an empty line
// in the file adds one more kEnd and no other text. The expected strings below are put together
// from it.
const std::string kEnd = "\r\n\r\n";

struct LineCase {
    const char* name;
    std::string file;
    std::string text;
};

// GoogleTest finds this overload through the type's namespace and prints a case by its name;
// without it a failure would dump the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpLines : public testing::TestWithParam<LineCase> {};

TEST_P(HelpLines, EachLineIsFollowedByAnEmptyLine) {
    EXPECT_EQ(BuildHelpText(GetParam().file), GetParam().text);
}

// The lambda at the end makes each case's name part of the test name, so names must be unique and
// hold just letters, digits and underscores. In CrCrLf the first CR ends "a", the second takes the
// LF with it as one empty line, and "b" follows, hence two kEnd between the letters.
// TabsAndNulKept passes the length 5, since a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, HelpLines,
    testing::Values(LineCase{"AEmptyB", "a\r\n\r\nb\r\n", "a" + kEnd + kEnd + "b" + kEnd},
                    LineCase{"CrOnly", "a\r\rb\r", "a" + kEnd + kEnd + "b" + kEnd},
                    LineCase{"CrLf", "one\r\ntwo\r\n", "one" + kEnd + "two" + kEnd},
                    LineCase{"LfOnly", "one\ntwo\n", "one" + kEnd + "two" + kEnd},
                    LineCase{"NoFinalLineEnd", "one\r\ntwo", "one" + kEnd + "two" + kEnd},
                    LineCase{"SingleLineNoEnd", "x", "x" + kEnd}, LineCase{"Empty", "", ""},
                    LineCase{"OnlyALineEnd", "\r\n", kEnd},
                    // An LF directly after CR belongs to it; one after that is a new end.
                    LineCase{"CrLfLf", "a\r\n\nb", "a" + kEnd + kEnd + "b" + kEnd},
                    LineCase{"LfCr", "a\n\rb", "a" + kEnd + kEnd + "b" + kEnd},
                    LineCase{"CrCrLf", "a\r\r\nb", "a" + kEnd + kEnd + "b" + kEnd},
                    LineCase{"TabsAndNulKept", std::string("a\tb\0c", 5),
                             std::string("a\tb\0c", 5) + kEnd}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(HelpText, LongLinesUpToTheCharacterLimitAreKeptWhole) {
    // Half the limit each, so both lines together stay within it even if it is odd. The line end
    // between them does not count as a character.
    const std::string line(kMaxHelpChars / 2, 'w');
    EXPECT_EQ(BuildHelpText(line + "\n" + line), line + kEnd + line + kEnd);
}

TEST(HelpText, LinesBeyondTheLimitAreLeftOutWithANote) {
    const std::string note = std::string(kHelpCutNote) + kEnd;
    EXPECT_EQ(BuildHelpText("a\nb\nc\n", 2), "a" + kEnd + "b" + kEnd + note);
    // An empty line uses up the line limit like any other: "a" and the first empty line fit, and a
    // single note stands for the rest.
    EXPECT_EQ(BuildHelpText("a\n\n\n\n", 2), "a" + kEnd + kEnd + note);
    // Exactly as many lines as allowed, with or without a final line end.
    EXPECT_EQ(BuildHelpText("a\nb\n", 2), "a" + kEnd + "b" + kEnd);
    // CR LF counts as one line end, and the "b" without an end is the second line, so nothing is
    // left out.
    EXPECT_EQ(BuildHelpText("a\r\nb", 2), "a" + kEnd + "b" + kEnd);
    // One LF for each line allowed by default gives that many empty lines and no note.
    EXPECT_EQ(BuildHelpText(std::string(kMaxHelpLines, '\n')), [] {
        std::string all;
        for (std::size_t i = 0; i < kMaxHelpLines; ++i)
            all += kEnd;
        return all;
    }());
}

TEST(HelpText, CharactersBeyondTheLimitAreLeftOutWithANote) {
    const std::string note = std::string(kHelpCutNote) + kEnd;
    const std::string e = "\xC3\xA9";  // é in UTF-8
    struct Row {
        const char* name;
        std::string file;
        std::size_t maxLines;
        std::size_t maxChars;
        std::string text;
    };
    // The character limit covers the whole text, not each line. With 4, "abc" takes three and "d"
    // the last, so "ef" goes and the note follows. With 3 it is spent where "def" starts, and that
    // line leaves no empty line behind. In the code point row the first two characters take five
    // bytes but count as two, so both stay and "x" goes.
    const Row rows[] = {
        {"cut inside a line", "abc\ndef", 10, 4, "abc" + kEnd + "d" + kEnd + note},
        {"cut where a line starts", "abc\ndef", 10, 3, "abc" + kEnd + note},
        {"exactly the limit", "abc\n", 10, 3, "abc" + kEnd},
        {"exactly the limit, no line end", "abc", 10, 3, "abc" + kEnd},
        {"empty lines cost no characters", "abc\n\n\r\n", 10, 3, "abc" + kEnd + kEnd + kEnd},
        {"code points, not bytes", e + "\xE2\x82\xACx", 10, 2, e + "\xE2\x82\xAC" + kEnd + note},
        {"Windows-1252 counted after decoding", "\xE9\xE9\xE9", 10, 2, e + e + kEnd + note},
        {"long Windows-1252 file", std::string(1000, '\xE9'), 10, 3, e + e + e + kEnd + note},
        // The longest stretch of a Windows-1252 file that can still be shown:
        // every line an empty CR LF.
        {"Windows-1252 empty lines to the line limit",
         [] {
             // 1200 ASCII bytes come before the one byte that is not valid UTF-8, far past the
             // point where the line limit is reached.
             std::string s;
             for (int i = 0; i < 600; ++i) {
                 s += "\r\n";
             }
             return s + "\xE9";
         }(),
         100, 5,
         [&] {
             // The first 100 empty lines fill the line limit. The line with the last byte would be
             // number 601, so just the note comes after them.
             std::string t;
             for (int i = 0; i < 100; ++i) {
                 t += kEnd;
             }
             return t + note;
         }()},
        {"Windows-1252 under both limits", "\xE9\r\n\xE9", 2, 2, e + kEnd + e + kEnd},
    };
    for (const Row& r : rows) {
        // EXPECT lets the remaining rows run after a failure, and the name tells which row it was.
        EXPECT_EQ(BuildHelpText(r.file, r.maxLines, r.maxChars), r.text) << r.name;
    }
}

struct CodingCase {
    const char* name;
    std::string file;
    std::string text;
};

void PrintTo(const CodingCase& c, std::ostream* os) {
    *os << c.name;
}

// GoogleTest runs a TEST_P body for each value given to its fixture, so the encoding cases need a
// fixture type apart from HelpLines.
class HelpCoding : public testing::TestWithParam<CodingCase> {};

TEST_P(HelpCoding, DecodesPerFile) {
    EXPECT_EQ(BuildHelpText(GetParam().file), GetParam().text);
}

// Literals are split where the next letter would be read as one more hex digit, as with "c" after
// \xFE, and strings that hold NULs carry their length. Utf16SurrogatePair holds the units D83C and
// DCCF, which join to U+1F0CF, in UTF-8 F0 9F 83 8F. In Utf16Damaged the high half before "a", the
// low half after it and the single last byte each become U+FFFD, written EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Encodings, HelpCoding,
    testing::Values(CodingCase{"Utf8", "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x83\x8F",
                               "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x83\x8F" + kEnd},
                    CodingCase{"Utf8ByteOrderMarkDropped", "\xEF\xBB\xBFhi\r\n", "hi" + kEnd},
                    CodingCase{"Windows1252Quotes", "\x93hi\x94 caf\xE9",
                               "\xE2\x80\x9Chi\xE2\x80\x9D caf\xC3\xA9" + kEnd},
                    CodingCase{"Windows1252EuroAndDash", "\x80 \x96 \xFF",
                               "\xE2\x82\xAC \xE2\x80\x93 \xC3\xBF" + kEnd},
                    CodingCase{
                        "Windows1252Undefined", "\x81\x8D\x8F\x90\x9D",
                        "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" + kEnd},
                    // One stray byte makes the whole file Windows-1252, its UTF-8 included.
                    CodingCase{"MixedFileIsWindows1252", "\xC3\xA9\n\xE9",
                               "\xC3\x83\xC2\xA9" + kEnd + "\xC3\xA9" + kEnd},
                    // Saved as "Unicode" (little-endian) or big-endian, with the mark.
                    CodingCase{"Utf16LittleEndian",
                               std::string("\xFF\xFE" "c\0a\0f\0\xE9\0\r\0\n\0x\0", 16),
                               "caf\xC3\xA9" + kEnd + "x" + kEnd},
                    CodingCase{"Utf16BigEndian",
                               std::string("\xFE\xFF" "\0c\0a\0f\0\xE9\0\r\0\n\0x", 16),
                               "caf\xC3\xA9" + kEnd + "x" + kEnd},
                    CodingCase{"Utf16SurrogatePair", "\xFF\xFE\x3C\xD8\xCF\xDC",
                               "\xF0\x9F\x83\x8F" + kEnd},
                    // A surrogate without its partner, and an odd last byte.
                    CodingCase{"Utf16Damaged",
                               std::string("\xFF\xFE\x3C\xD8" "a\0\xCF\xDC" "b", 9),
                               "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD" + kEnd},
                    CodingCase{"Utf16OnlyTheMark", "\xFE\xFF", ""},
                    // Decoding never joins or splits lines.
                    CodingCase{"Windows1252LineEnds", "\xE9\r\n\xE8\r\xE0\n",
                               "\xC3\xA9" + kEnd + "\xC3\xA8" + kEnd + "\xC3\xA0" + kEnd}),
    [](const testing::TestParamInfo<CodingCase>& info) { return info.param.name; });

TEST(HelpText, RecognisesOnlyWellFormedUtf8) {
    // The samples sit on both sides of the limits: F4 8F BF BF is the last code point, while F4 90
    // 80 80 would be 0x110000. ED A0 80 would be D800, the first surrogate.
    const std::pair<std::string, bool> cases[] = {
        {"plain ascii", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\x80", false},          // overlong NUL
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x80\x80", false},      // overlong
        {"\xF0\x80\x80\x80", false},  // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC3", false},  // cut short
        {"\xE2\x82", false},
        {"\xE2\x28\xA1", false},  // bad continuation
        {"\x80", false},          // lone continuation
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
    }
}

// An encoder of the test's own, so that the expected text does not come from the code under test.
// It does not check for surrogates or values above U+10FFFF; callers must not pass them.
std::string Utf8Of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        // For U+201C this gives E2 (0xE0 | 2), 80 (the middle six bits are zero) and 9C (0x80 |
        // 0x1C).
        out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

std::string Utf16Of(const std::u32string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Writes one 16-bit unit in the chosen byte order. Anything above 0xFFFF has to be split into
    // two units first, or its upper bits would be lost.
    const auto put = [&](char32_t unit) {
        const char hi = static_cast<char>(unit >> 8);
        const char lo = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    };
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            // U+1F0CF less 0x10000 is 0xF0CF: the upper ten bits, 0x3C, give D83C and the lower
            // ten, 0xCF, give DCCF.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    return out;
}

// A UTF-16 file shows exactly as the same text saved as UTF-8, cut at the
// same place, whatever its characters take (one code unit or two) and
// however small the limits.
TEST(HelpText, Utf16ReadsAsTheSameTextInUtf8) {
    // A fixed seed with plain remainders gives the same rounds on every platform; the standard
    // distributions may differ between libraries.
    std::mt19937 gen(11);
    // These take one to four bytes in UTF-8, and the last takes two units in UTF-16. CR and LF are
    // drawn apart, so they meet in either order.
    const char32_t alphabet[] = {U'a', U'\r', U'\n', U'\u00E9', U'\u201C', U'\U0001F0CF'};
    for (int round = 0; round < 3000; ++round) {
        std::u32string text(gen() % 40, U' ');
        for (char32_t& c : text) {
            c = alphabet[gen() % std::size(alphabet)];
        }
        std::string utf8;
        for (const char32_t c : text) {
            utf8 += Utf8Of(c);
        }
        // Limits start at 1 and often fall below the up to 39 characters of the text, so that many
        // rounds are cut.
        const std::size_t maxLines = 1 + gen() % 12;
        const std::size_t maxChars = 1 + gen() % 30;
        const bool bigEndian = round % 2 != 0;
        ASSERT_EQ(BuildHelpText(Utf16Of(text, bigEndian), maxLines, maxChars),
                  BuildHelpText(utf8, maxLines, maxChars))
            << testing::PrintToString(utf8) << " lines " << maxLines << " chars " << maxChars;
    }
}

// Whatever the bytes, the text is valid UTF-8 and holds no line break other
// than those the builder puts after each line.
TEST(HelpText, AnyBytesGiveCleanText) {
    std::mt19937 gen(7);
    // The bytes can form whole sequences, such as C3 A9 or E2 80 93, as well as broken ones. No
    // byte order mark can arise from them, which the last check needs: a file with nothing but a
    // mark gives an empty text.
    const char alphabet[] = {'a', '\r', '\n', '\x93', '\xC3', '\xA9', '\xE2', '\x80', '\0'};
    for (int round = 0; round < 2000; ++round) {
        std::string file(gen() % 24, ' ');
        for (char& c : file) {
            c = alphabet[gen() % sizeof alphabet];
        }
        const std::string text = BuildHelpText(file);
        ASSERT_TRUE(IsValidUtf8(text)) << testing::PrintToString(file);
        // Collects what is left once each kEnd is taken out, so a stray CR or LF stays behind and
        // is found below.
        std::string rest;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, kEnd.size(), kEnd) == 0) {
                i += kEnd.size();
            } else {
                rest.push_back(text[i++]);
            }
        }
        ASSERT_EQ(rest.find_first_of("\r\n"), std::string::npos) << testing::PrintToString(file);
        if (!file.empty()) {
            // Must come before the next check: on a shorter text the subtraction would wrap around
            // and substr would throw.
            ASSERT_GE(text.size(), kEnd.size());
            ASSERT_EQ(text.substr(text.size() - kEnd.size()), kEnd);
        }
    }
}

}  // namespace
}  // namespace shucks::windows
