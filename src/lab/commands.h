// SPDX-License-Identifier: MIT
// The line-oriented work of "shucks-lab solve", kept apart from main() so
// that it can be driven with string streams.
#pragma once

#include <iosfwd>

namespace shucks::lab {

// Answers each deal line of `in` on `out` ("win STATES" / "loss STATES", and
// with `moves` a winning line of play after each win, one move a line,
// indented by two spaces). Blank and comment lines are skipped; a malformed
// or overlong line is reported on `err` with its number and skipped. Stops
// early once `out` has failed. Returns 0, or 1 when some line was refused.
int RunSolve(std::istream& in, std::ostream& out, std::ostream& err, bool moves);

}  // namespace shucks::lab
