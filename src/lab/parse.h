// SPDX-License-Identifier: MIT
// Reading the lab's text input: deal lines of 52 card ids and the move
// notation of replays. Errors come back as text for the caller to put after
// the line number.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/deck.h"

namespace shucks::lab {

using Cards = std::array<std::int16_t, kDeckSize>;

// The longest input line any command reads. A deal line needs under 160
// bytes; the rest is room for spacing and comments. Longer lines are refused
// rather than held, so that memory stays the same whatever the input.
constexpr std::size_t kMaxLineBytes = 4096;

// Reads lines of at most kMaxLineBytes bytes, counting them from 1. A longer
// line is skipped without being stored. A failed read throws std::system_error.
class LineReader {
  public:
    enum class Status : std::uint8_t { Line, TooLong, End };

    explicit LineReader(std::istream& in);
    // The next line without its '\n'; `line` stays valid until the next call.
    Status Next(std::string_view& line);
    // The number of the line Next() returned last.
    int Number() const { return number_; }

  private:
    std::istream& in_;
    std::array<char, kMaxLineBytes + 1> buffer_{};
    int number_ = 0;
};

// Every number the lab reads, on its command line or in its input, is written
// one way only: decimal digits, no sign, no leading zero ("0" itself aside).
std::optional<int> CanonicalNumber(std::string_view word, int low, int high);

// Lines of white space only, and lines whose first other character is '#',
// carry nothing: every command skips them (still counting them).
bool IsBlankLine(std::string_view line);

struct ParseError {
    std::string text;
};

// 52 whitespace-separated card ids, each 1..52 exactly once.
std::variant<Cards, ParseError> ParseDeal(std::string_view line);

// "1 2 3 ..." on one line.
std::string FormatDeal(const Cards& cards);

struct Move {
    enum class Type : std::uint8_t {
        DropOnBox,    // box N
        DropOnTable,  // table
        DiscardBox,   // discard N
        DiscardDeck,  // discard deck
        ClickBox,     // click N
        AnswerYes,    // yes
        AnswerNo,     // no
        AnswerOk,     // ok
    };
    Type type = Type::DropOnTable;
    int box = 0;
};

// One line of a replay script, surrounding blanks ignored.
struct ScriptLine {
    enum class Kind : std::uint8_t { Blank, Deal, Move };
    Kind kind = Kind::Blank;
    Cards deal{};
    Move move;
};

// Lines for which IsBlankLine() holds are Blank; a line that starts with a
// digit is read as a deal.
std::variant<ScriptLine, ParseError> ParseScriptLine(std::string_view line);

std::string FormatMove(const Move& move);

}  // namespace shucks::lab
