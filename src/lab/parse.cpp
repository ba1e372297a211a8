// SPDX-License-Identifier: MIT
#include "lab/parse.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <istream>
#include <limits>
#include <system_error>
#include <vector>

namespace shucks::lab {

namespace {

// The views point into the text behind `line`, so they last only as long as it does. "  box 3 "
// gives "box" and "3"; an empty or blank line gives an empty vector.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        // The cast matters: isspace() on a negative char is undefined, and bytes above 127 can be
        // negative in a plain char.
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        // White space at the end of the line leaves i equal to start; without this test it would
        // add an empty word.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Accepts the whole non-negative range, so that callers can tell a word that is no number from a
// number outside their own range. The digit limit of CanonicalNumber() still holds: a ten-digit
// word comes back as nullopt.
std::optional<long> Number(std::string_view word) {
    const auto n = CanonicalNumber(word, 0, std::numeric_limits<int>::max());
    return n ? std::optional<long>(*n) : std::nullopt;
}

// Makes input fit for an error message: at most 40 characters, with anything unprintable turned
// into '?', so that the message stays short and on one line. A 41-character word shows its first
// 40 and then "...".
std::string Quoted(std::string_view word) {
    std::string out(1, '"');
    for (const char c : word.substr(0, 40)) {
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (word.size() > 40) {
        out += "...";
    }
    out += '"';
    return out;
}

}  // namespace

LineReader::LineReader(std::istream& in) : in_(in) {}

LineReader::Status LineReader::Next(std::string_view& line) {
    // End and TooLong thus leave the caller an empty view instead of one into a buffer that has
    // since been overwritten.
    line = {};
    // Once the last line has met the end of the input, the stream is no longer good, so every
    // later call ends here and the line number stays put.
    if (!in_.good()) {
        return Status::End;
    }
    // Cleared so that the exception below cannot report an errno left over from some earlier call.
    errno = 0;
    // getline() keeps one byte for its terminating null, so the extra byte in buffer_ lets a line
    // of exactly kMaxLineBytes bytes through.
    in_.getline(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto count = static_cast<std::size_t>(in_.gcount());
    if (in_.bad()) {
        // A read that failed (a folder or a closed descriptor as input) is
        // not a long line: it ends the command with the system's reason.
        throw std::system_error(errno, std::generic_category(), "cannot read the input");
    }
    // Tested before fail(), because getline() sets both flags when it meets the end without
    // reading a byte, and that is not a long line.
    if (in_.eof()) {
        // The last line may lack its '\n'; nothing at all is the end.
        if (count == 0) {
            return Status::End;
        }
        ++number_;
        line = std::string_view(buffer_.data(), count);
        return Status::Line;
    }
    ++number_;
    if (in_.fail()) {
        // kMaxLineBytes bytes and no end of line yet: drop the rest of it.
        in_.clear();
        // ignore() does nothing on a failed stream, hence the clear() first. The largest
        // streamsize means no limit. If the input ends before a '\n' turns up, this call still
        // says TooLong and the next one says End.
        in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return Status::TooLong;
    }
    line = std::string_view(buffer_.data(), count - 1);  // the '\n' was counted
    return Status::Line;
}

// Both bounds are inclusive. "0" and "42" pass, while "", "07", "+5" and "4x" give nullopt, as
// does a value outside low..high.
std::optional<int> CanonicalNumber(std::string_view word, int low, int high) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the multiplication below
    // cannot overflow.
    if (word.empty() || word.size() > 9 || (word[0] == '0' && word.size() > 1)) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// Only a '#' that comes before any other visible character counts: "# note" is blank, "box 3 #
// note" is not. White space is judged by isspace(), as in Words(), so a line that is not blank has
// at least one word.
bool IsBlankLine(std::string_view line) {
    for (const char c : line) {
        if (c == '#') {
            return true;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The first fault found decides the message. No check for missing ids is needed at the end: 52
// words, each in 1..52 and none repeated, must cover the whole deck.
std::variant<Cards, ParseError> ParseDeal(std::string_view line) {
    const auto words = Words(line);
    if (words.size() != kDeckSize) {
        return ParseError{"expected 52 card ids, found " + std::to_string(words.size()) +
                          (words.size() == 1 ? " word" : " words")};
    }
    Cards cards{};
    // Indexed by card id, which starts at 1, hence the extra slot. It holds the position, counted
    // from 1, where the id was met; 0 means not yet.
    std::array<int, kDeckSize + 1> seenAt{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto n = Number(words[i]);
        if (!n) {
            return ParseError{Quoted(words[i]) + " is not a card id"};
        }
        // Must come before seenAt is indexed, since Number() lets through values far beyond the
        // array.
        if (*n < 1 || *n > kDeckSize) {
            return ParseError{"card id " + std::to_string(*n) + " is out of range (1 to 52)"};
        }
        // If id 7 stands third and again tenth, seenAt[7] is 3 and i is 9, so the message names
        // positions 3 and 10.
        if (seenAt[*n] != 0) {
            return ParseError{"card id " + std::to_string(*n) + " appears twice (positions " +
                              std::to_string(seenAt[*n]) + " and " + std::to_string(i + 1) + ")"};
        }
        seenAt[*n] = static_cast<int>(i + 1);
        cards[i] = static_cast<std::int16_t>(*n);
    }
    return cards;
}

// The result can be read back by ParseDeal(). The separator goes before each id but the first, so
// no blank trails.
std::string FormatDeal(const Cards& cards) {
    std::string out;
    for (const auto id : cards) {
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string(id);
    }
    return out;
}

std::variant<ScriptLine, ParseError> ParseScriptLine(std::string_view line) {
    ScriptLine result;
    // Has to be the first test: it guarantees that words[0] below exists.
    if (IsBlankLine(line)) {
        return result;
    }
    const auto words = Words(line);
    // The first character alone settles that this is a deal, so a faulty one gets ParseDeal()'s
    // precise message and not "not a move".
    if (std::isdigit(static_cast<unsigned char>(words[0][0]))) {
        auto deal = ParseDeal(line);
        if (auto* error = std::get_if<ParseError>(&deal)) {
            return *error;
        }
        result.kind = ScriptLine::Kind::Deal;
        result.deal = std::get<Cards>(deal);
        return result;
    }
    result.kind = ScriptLine::Kind::Move;
    Move& m = result.move;
    // Returns nullopt on success, having filled in the move, and an error otherwise. A missing
    // argument, an extra one, a word that is no number and a box past the last all get the same
    // message.
    const auto boxArgument = [&](Move::Type type) -> std::optional<ParseError> {
        const auto n = words.size() == 2 ? Number(words[1]) : std::nullopt;
        if (!n || *n >= kBoxCount) {
            std::string text = Quoted(words[0]);
            text += " takes one box number, 0 to 15";
            return ParseError{text};
        }
        m.type = type;
        m.box = static_cast<int>(*n);
        return std::nullopt;
    };
    const std::string_view verb = words[0];
    if (verb == "box" || verb == "click") {
        if (auto error =
                boxArgument(verb == "box" ? Move::Type::DropOnBox : Move::Type::ClickBox)) {
            return *error;
        }
        return result;
    }
    if (verb == "discard") {
        // Tried before boxArgument, which would refuse "deck" as a number.
        if (words.size() == 2 && words[1] == "deck") {
            m.type = Move::Type::DiscardDeck;
            return result;
        }
        if (auto error = boxArgument(Move::Type::DiscardBox)) {
            // Replaces the general text, which does not mention "deck".
            error->text = "\"discard\" takes a box number, 0 to 15, or \"deck\"";
            return *error;
        }
        return result;
    }
    static constexpr std::array<std::pair<std::string_view, Move::Type>, 4> kSingle{{
        {"table", Move::Type::DropOnTable},
        {"yes", Move::Type::AnswerYes},
        {"no", Move::Type::AnswerNo},
        {"ok", Move::Type::AnswerOk},
    }};
    for (const auto& [word, type] : kSingle) {
        if (verb == word) {
            if (words.size() != 1) {
                std::string text = Quoted(word);
                text += " takes no argument";
                return ParseError{text};
            }
            m.type = type;
            return result;
        }
    }
    std::string text = "not a move: ";
    // A line that got this far has a visible character, so the search always finds a position. The
    // rest of the line is quoted, not just its first word, and Quoted() cuts it at 40 characters.
    text += Quoted(line.substr(line.find_first_not_of(" \t")));
    return ParseError{text};
}

// Writes the notation that ParseScriptLine() reads. The box number appears only for the three
// moves that use it; for the others `box` is ignored.
std::string FormatMove(const Move& move) {
    switch (move.type) {
        case Move::Type::DropOnBox:
            return "box " + std::to_string(move.box);
        case Move::Type::DropOnTable:
            return "table";
        case Move::Type::DiscardBox:
            return "discard " + std::to_string(move.box);
        case Move::Type::DiscardDeck:
            return "discard deck";
        case Move::Type::ClickBox:
            return "click " + std::to_string(move.box);
        case Move::Type::AnswerYes:
            return "yes";
        case Move::Type::AnswerNo:
            return "no";
        case Move::Type::AnswerOk:
            return "ok";
    }
    return "";
}

}  // namespace shucks::lab
