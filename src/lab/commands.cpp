#include "lab/commands.h"

#include <istream>
#include <ostream>
#include <string>

#include "lab/line_of_play.h"
#include "lab/parse.h"
#include "lab/solver.h"

namespace shucks::lab {

int RunSolve(std::istream& in, std::ostream& out, std::ostream& err, bool moves) {
    Solver solver;
    std::string line;
    int number = 0;
    int status = 0;
    while (std::getline(in, line)) {
        ++number;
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
