// SPDX-License-Identifier: MIT
#include "lab/commands.h"

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "lab/line_of_play.h"
#include "lab/parse.h"
#include "lab/solver.h"

namespace shucks::lab {

int RunSolve(std::istream& in, std::ostream& out, std::ostream& err, bool moves) {
    Solver solver;
    LineReader reader(in);
    std::string_view line;
    int status = 0;
    // Once the output is lost there is no point in solving the rest.
    for (auto got = reader.Next(line); got != LineReader::Status::End && out;
         got = reader.Next(line)) {
        const int number = reader.Number();
        if (got == LineReader::Status::TooLong) {
            err << "shucks-lab: line " << number << ": longer than " << kMaxLineBytes << " bytes\n";
            status = 1;
            continue;
        }
        if (IsBlankLine(line)) {
            continue;
        }
        auto parsed = ParseDeal(line);
        if (auto* error = std::get_if<ParseError>(&parsed)) {
            err << "shucks-lab: line " << number << ": " << error->text << '\n';
            status = 1;
            continue;
        }
        const Cards& cards = std::get<Cards>(parsed);
        const Solution s = solver.Solve(RankDeal::FromCards(cards), moves);
        out << (s.won ? "win " : "loss ") << s.states << '\n';
        if (moves && s.won) {
            const auto lineOfPlay = MovesForLine(cards, s.line);
            if (!lineOfPlay) {
                err << "shucks-lab: line " << number << ": no line of play could be built\n";
                status = 1;
                continue;
            }
            for (const auto& move : *lineOfPlay) {
                out << "  " << move << '\n';
            }
        }
    }
    return status;
}

}  // namespace shucks::lab
