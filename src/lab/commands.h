// SPDX-License-Identifier: MIT
// The work of "shucks-lab solve" and "shucks-lab stats", kept apart from
// main() so that it can be driven with string streams.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace shucks::lab {

// Answers each deal line of `in` on `out` ("win STATES" / "loss STATES", and
// with `moves` a winning line of play after each win, one move a line,
// indented by two spaces). Blank and comment lines are skipped; a malformed
// or overlong line is reported on `err` with its number and skipped. Stops
// early once `out` has failed. Returns 0, or 1 when some line was refused.
int RunSolve(std::istream& in, std::ostream& out, std::ostream& err, bool moves);

struct StatsRequest {
    int jobs = 1;
    // A file for the table of every seed ("seed,verdict,states"), if asked.
    std::optional<std::string> csv;
    // Called now and then with the number of deals solved.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// Solves the deal of every seed and sums the results up on `out`; with
// `csv`, writes the table there too. The table file is opened before the
// long work, so that a bad name fails at once, and a FIFO with no reader is
// refused rather than waited for. Returns 0, or 2 with the reason on `err`
// when the table file cannot be written or the threads cannot be started.
int RunStats(const StatsRequest& request, std::ostream& out, std::ostream& err);

}  // namespace shucks::lab
