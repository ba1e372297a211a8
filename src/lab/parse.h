// Reading the lab's text input: deal lines of 52 card ids and the move
// notation of replays. Errors come back as text for the caller to put after
// the line number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/deck.h"

namespace shucks::lab {

using Cards = std::array<std::int16_t, kDeckSize>;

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

    bool IsAnswer() const {
        return type == Type::AnswerYes || type == Type::AnswerNo || type == Type::AnswerOk;
    }
};

// One line of a replay script, surrounding blanks ignored.
struct ScriptLine {
    enum class Kind : std::uint8_t { Blank, Deal, Move };
    Kind kind = Kind::Blank;
    Cards deal{};
    Move move;
};

// Blank lines and lines starting with '#' are Blank; a line that starts with
// a digit is read as a deal.
std::variant<ScriptLine, ParseError> ParseScriptLine(std::string_view line);

std::string FormatMove(const Move& move);

}  // namespace shucks::lab
