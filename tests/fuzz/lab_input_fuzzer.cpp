// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to shucks-lab's input reading: the line reader, deal
// lines, the move notation, and the solve and replay commands on top of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "game/deck.h"
#include "lab/commands.h"
#include "lab/parse.h"
#include "lab/replay.h"

namespace {

using namespace shucks;
using namespace shucks::lab;

// Splits the input into lines and holds the parsers to their own output: a deal or move that was
// read is printed and read again, and must come back the same. The line loop also counts deals and
// refused lines, and these two counts predict the exit status and the number of output lines of
// RunSolve on the same bytes. RunReplay then gets the bytes as a whole and must either reach its
// end report or name one line. A broken rule prints its message and aborts, which the fuzzer
// records as a crash.
void Require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "lab input: %s\n", what);
        std::abort();
    }
}

// A last piece without a line end counts as a line, but nothing is counted after a final line end:
// "a\nb" gives 2 and "a\n" gives 1. An empty prefix matches every line.
std::size_t CountLines(std::string_view text, std::string_view prefix) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // With no further line end, end is npos and the length is huge; substr cuts it to the rest
        // of the text.
        const std::string_view line = text.substr(at, end - at);
        n += line.starts_with(prefix) ? 1 : 0;
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    return n;
}

// Every word of the line that reads as a number reads back the same.
void CheckNumbers(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        // The minimum turns npos into the line's length, so the last word is cut correctly and the
        // step past it ends the loop.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view word = line.substr(at, end - at);
        // Were "007" accepted as 7, printing it would give "7" and the check would fail.
        if (const auto n = CanonicalNumber(word, 0, 999999999)) {
            Require(std::to_string(*n) == word, "a number has a second spelling");
        }
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::istringstream in(bytes);
    LineReader reader(in);
    std::string_view line;
    std::size_t deals = 0;
    std::size_t refused = 0;
    std::size_t lines = 0;
    // The reader advances in the loop header, so the continue for an overlong line still moves on.
    for (auto got = reader.Next(line); got != LineReader::Status::End; got = reader.Next(line)) {
        ++lines;
        Require(reader.Number() == static_cast<int>(lines), "lines are miscounted");
        // An overlong line takes a line number and counts as refused, but its content is not
        // looked at.
        if (got == LineReader::Status::TooLong) {
            ++refused;
            continue;
        }
        Require(line.size() <= kMaxLineBytes, "a line over the limit came through");
        Require(line.find('\n') == std::string_view::npos, "a line holds its end");
        CheckNumbers(line);

        const auto deal = ParseDeal(line);
        if (const auto* cards = std::get_if<Cards>(&deal)) {
            Require(IsPermutation(*cards), "a deal that is not a permutation was read");
            const auto again = ParseDeal(FormatDeal(*cards));
            Require(std::holds_alternative<Cards>(again) && std::get<Cards>(again) == *cards,
                    "a printed deal reads back differently");
            ++deals;
        } else if (!IsBlankLine(line)) {
            // A blank line is neither a deal nor refused, so it must not affect what solve
            // reports.
            ++refused;
        }

        const auto script = ParseScriptLine(line);
        if (const auto* parsed = std::get_if<ScriptLine>(&script)) {
            Require(parsed->kind != ScriptLine::Kind::Blank || IsBlankLine(line),
                    "a line with content was taken as blank");
            if (parsed->kind == ScriptLine::Kind::Deal) {
                // Both parsers see the same line, so a deal in a script must also be a deal for
                // solve, with the same cards.
                Require(
                    std::holds_alternative<Cards>(deal) && std::get<Cards>(deal) == parsed->deal,
                    "a replay reads a deal line unlike solve");
            } else if (parsed->kind == ScriptLine::Kind::Move) {
                Require(parsed->move.box >= 0 && parsed->move.box < kBoxCount,
                        "a move names a box off the board");
                const auto again = ParseScriptLine(FormatMove(parsed->move));
                const auto* back = std::get_if<ScriptLine>(&again);
                Require(back != nullptr && back->kind == ScriptLine::Kind::Move &&
                            back->move.type == parsed->move.type &&
                            back->move.box == parsed->move.box,
                        "a printed move reads back differently");
            }
        }
    }

    // solve answers each deal line and names each other line that is not
    // blank. Solving is the slow part; a few deals are enough.
    if (deals <= 3) {
        std::istringstream solveIn(bytes);
        std::ostringstream out;
        std::ostringstream err;
        const int status = RunSolve(solveIn, out, err, false);
        // One refused line is enough for status 1, even when other lines were answered; empty
        // input must give 0.
        Require(status == (refused > 0 ? 1 : 0), "solve's status does not match its input");
        Require(CountLines(out.str(), "win ") + CountLines(out.str(), "loss ") == deals,
                "solve does not answer each deal line once");
        Require(CountLines(err.str(), "shucks-lab: line ") == refused,
                "solve does not name each refused line once");
    }

    // A replay either plays to its end report or names one line.
    std::istringstream replayIn(bytes);
    std::ostringstream out;
    std::ostringstream err;
    const ReplayResult result = RunReplay(replayIn, out, err);
    if (result.exitCode == 0) {
        Require(err.str().empty(), "a replay that succeeded complained");
        Require(out.str().find("\nend\nboard ") != std::string::npos, "a replay has no end report");
    } else {
        Require(result.exitCode == 1, "a replay ended with an unknown status");
        // The empty prefix counts all lines, so together with the final line end this demands
        // exactly one complete line.
        Require(err.str().starts_with("shucks-lab: line ") && CountLines(err.str(), "") == 1 &&
                    err.str().ends_with("\n"),
                "a refused replay does not name exactly one line");
    }
    return 0;
}
