// SPDX-License-Identifier: MIT
#include "lab/commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lab/line_of_play.h"
#include "lab/output.h"
#include "lab/parse.h"
#include "lab/solver.h"
#include "lab/stats.h"

namespace shucks::lab {

// Carries out two commands over streams that the caller supplies: one answers deal lines as they
// are read, the other solves the whole set of seeded deals and sums the results up. The first
// takes each line through parsing, solving and printing, and a refused line only raises the exit
// status while the loop goes on. The second opens its table file, solves the deals, prints the
// summary and last of all writes the table from the same records. Reasons for failure go to `err`,
// so that `out` holds results only.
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
        // A loss has no winning line to show. The verdict is already out at this point, so when no
        // line can be built the "win" line stands and only the status tells.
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

namespace {

// Two decimals, so 1 of 3 gives "33.33%". Multiplying by 100.0 first makes the division a
// floating-point one, and a whole of zero gives "0.00%" instead of a division by zero.
std::string Percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
    return text;
}

// The table file, or nothing once the reason has been said on `err`.
// Non-blocking for the open only: a FIFO that nobody reads is an error
// (ENXIO) instead of a wait without end, and one with a reader works.
std::unique_ptr<FdOutput> OpenCsv(const std::string& path, std::ostream& err) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Kept at once, because writing to `err` may itself change errno.
        const int error = errno;
        err << "shucks-lab: cannot write " << path << ": "
            << (error == ENXIO ? "it is a FIFO with no reader" : std::strerror(error)) << '\n';
        return nullptr;
    }
    auto file = std::make_unique<FdOutput>(fd, true);
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and only
    // O_NONBLOCK is dropped. Left on, it would make a write to a full FIFO fail instead of wait.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        err << "shucks-lab: cannot write " << path << ": " << std::strerror(errno) << '\n';
        return nullptr;
    }
    return file;
}

}  // namespace

int RunStats(const StatsRequest& request, std::ostream& out, std::ostream& err) {
    std::unique_ptr<FdOutput> csvFile;
    if (request.csv) {
        csvFile = OpenCsv(*request.csv, err);
        if (!csvFile) {
            return 2;
        }
    }
    const auto deals = SeededDeals();
    SolveOptions options;
    options.jobs = request.jobs;
    if (request.progress) {
        // Captures `request` and `deals` by reference, which holds because both outlive the
        // SolveAll() call below.
        options.progress = [&](std::size_t done) { request.progress(done, deals.size()); };
    }
    // A steady clock, so that setting the system time during a long run cannot distort the result.
    // It spans SolveAll() only, not the opening or writing of the table.
    const auto start = std::chrono::steady_clock::now();
    std::vector<DealRecord> records;
    try {
        records = SolveAll(deals, options);
    } catch (const std::system_error& e) {
        // Most often a memory limit too small for that many thread stacks.
        err << "shucks-lab: cannot start " << request.jobs << " thread"
            << (request.jobs == 1 ? "" : "s") << ": " << e.what() << " (try fewer --jobs)\n";
        return 2;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::size_t won = 0;
    std::size_t autoWon = 0;
    double summed = 0.0;
    std::size_t worst = 0;
    // Record i is reported as seed i, here and in the table, so records must keep the order of the
    // deals. The strict comparison keeps the first of equal times: 2, 5 and 5 ms make seed 1 the
    // worst.
    for (std::size_t i = 0; i < records.size(); ++i) {
        won += records[i].won ? 1 : 0;
        autoWon += records[i].autoWon ? 1 : 0;
        summed += records[i].seconds;
        if (records[i].seconds > records[worst].seconds) {
            worst = i;
        }
    }
    const std::size_t n = records.size();
    const int jobs = request.jobs;
    char text[256];
    // Needs at least one record, as does records[worst] below: with none, n - 1 would wrap around.
    std::snprintf(text, sizeof text, "deals                      %zu (seeds 0 to %zu)\n", n, n - 1);
    out << text;
    out << "winnable with perfect play " << won << " (" << Percent(won, n) << ")\n";
    out << "won by the simple player   " << autoWon << " (" << Percent(autoWon, n) << ")\n";
    std::snprintf(
        text, sizeof text,
        "total time                 %.3f s on %d thread%s (solver time over all deals %.3f s)\n",
        wall, jobs, jobs == 1 ? "" : "s", summed);
    out << text;
    std::snprintf(
        text, sizeof text, "worst deal                 seed %zu, %.3f ms, %llu states, %s\n", worst,
        records[worst].seconds * 1000.0, static_cast<unsigned long long>(records[worst].states),
        records[worst].won ? "win" : "loss");
    out << text;
    if (!csvFile) {
        return 0;
    }
    std::ostream table(csvFile.get());
    table << "seed,verdict,states\n";
    for (std::size_t i = 0; i < n && table; ++i) {
        table << i << ',' << (records[i].won ? "win" : "loss") << ',' << records[i].states << '\n';
    }
    // The loop above ends without a message when the stream fails, so the outcome is taken from
    // here. The summary has been printed by then and stays, even when the status is 2.
    if (!csvFile->Close()) {
        err << "shucks-lab: writing " << *request.csv << " failed: "
            << std::strerror(csvFile->Error()) << '\n';
        return 2;
    }
    return 0;
}

}  // namespace shucks::lab
