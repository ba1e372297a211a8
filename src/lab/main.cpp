// SPDX-License-Identifier: MIT
// shucks-lab: deals, the exact solver, statistics over every seed, and
// replays of scripted moves through the game's own rules.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <ostream>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/deck.h"
#include "lab/commands.h"
#include "lab/output.h"
#include "lab/parse.h"
#include "lab/replay.h"

#ifndef SHUCKS_VERSION
// Turns the command line into one call of a command and its result into an exit status. Run()
// looks for the help and version options first, then hands the remaining arguments to the function
// for the named command. That function checks them before any work, and a usage error returns 2
// directly. Otherwise results go into the one Output that Run() owns, and Finish() must be the
// last step, since only there does a lost write turn into a failure. Exceptions that escape end in
// main().
#define SHUCKS_VERSION "unknown"
#endif

namespace {

using namespace shucks;
using namespace shucks::lab;

constexpr std::string_view kHelp =
    "Usage: shucks-lab deal SEED\n"
    "       shucks-lab solve [--moves]          < deals\n"
    "       shucks-lab stats [--jobs N] [--csv FILE]\n"
    "       shucks-lab replay                   < deal and moves\n"
    "       shucks-lab --help | --version\n"
    "\n"
    "deal    prints the 52 card ids that the game deals for SEED (0 to 9999)\n"
    "solve   answers each line of 52 card ids with \"win STATES\" or \"loss STATES\";\n"
    "        --moves adds a winning line of play, one move a line, indented\n"
    "stats   solves the deals of every seed and sums up; --jobs N threads (1 to\n"
    "        1024, every core by default), --csv FILE a table of every seed\n"
    "replay  plays a deal line and the moves after it through the game's rules;\n"
    "        moves: box N, table, discard N, discard deck, click N, yes, no, ok;\n"
    "        a \"yes\" that starts a game takes the deal line after it, and\n"
    "        without one deals seed 0, so a replay never depends on the time\n"
    "\n"
    "Numbers are plain decimal digits with no sign and no leading zero. Input\n"
    "lines are at most 4096 bytes before the newline (a CR of a CR LF counts);\n"
    "blank lines and lines starting with # are skipped. Exit status: 0 done,\n"
    "1 some input line refused, 2 a usage error, an input that could not be\n"
    "read, an output that could not be written, or no memory left.\n";

constexpr std::string_view kHint = "Try 'shucks-lab --help' for more information.\n";

// Returns the exit status as well as printing, so that a caller can leave with `return
// Usage(...)`. It skips Finish(), as nothing has been written to the output when it is called.
int Usage(std::string_view problem) {
    std::cerr << "shucks-lab: " << problem << '\n' << kHint;
    return 2;
}

int Repeated(std::string_view option) {
    return Usage("\"" + std::string(option) + "\" is given more than once");
}

// Standard output, checked once at the end: a full disk or a closed file
// must not look like success to the script that ran us, and the message
// gives the reason the first lost write met.
struct Output {
    // Must stay ahead of `stream`: members are built in this order and destroyed in reverse, so
    // the buffer exists for as long as the stream that points to it.
    FdOutput buffer{STDOUT_FILENO, false};
    std::ostream stream{&buffer};
};

// Flushes before closing, so that text still held back reaches the buffer while it can be written.
// A failure here replaces `status` with 2, even where the command itself succeeded.
int Finish(Output& out, int status) {
    out.stream.flush();
    if (!out.buffer.Close() || !out.stream) {
        std::cerr << "shucks-lab: cannot write to standard output";
        if (out.buffer.Error() != 0) {
            std::cerr << ": " << std::strerror(out.buffer.Error());
        }
        std::cerr << '\n';
        return 2;
    }
    return status;
}

int Deal(const std::vector<std::string_view>& args, Output& out) {
    if (args.size() != 1) {
        return Usage("deal takes one seed");
    }
    const auto seed = CanonicalNumber(args[0], 0, kSeedCount - 1);
    if (!seed) {
        return Usage("the seed is a whole number from 0 to 9999");
    }
    out.stream << FormatDeal(DealForSeed(*seed)) << '\n';
    return Finish(out, 0);
}

int Solve(const std::vector<std::string_view>& args, Output& out) {
    bool moves = false;
    for (const auto arg : args) {
        if (arg != "--moves") {
            return Usage("solve takes only --moves");
        }
        if (moves) {
            return Repeated(arg);
        }
        moves = true;
    }
    // The command runs while the arguments are evaluated, so Finish() sees the output complete.
    return Finish(out, RunSolve(std::cin, out.stream, std::cerr, moves));
}

void ProgressBar(std::size_t done, std::size_t total) {
    constexpr int kWidth = 40;
    // Multiplies before dividing, as integer division the other way round would give 0 until the
    // very end. For 2500 of 10000 it is 40 * 2500 / 10000 = 10, so ten marks and thirty dots. The
    // max() keeps a total of 0 from dividing by zero.
    const int filled = static_cast<int>(kWidth * done / std::max<std::size_t>(total, 1));
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    // The carriage return goes back to the start of the line, so each call draws over the last
    // bar.
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total);
    std::fflush(stderr);
}

int Stats(const std::vector<std::string_view>& args, Output& out) {
    const unsigned cores = std::thread::hardware_concurrency();
    StatsRequest request;
    // hardware_concurrency() may return 0 when the count is unknown; one thread is used then. The
    // cap matches the limit of --jobs.
    request.jobs = cores == 0 ? 1 : static_cast<int>(std::min(cores, 1024u));
    bool jobsGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option standing last has no value, so it fails this test and falls through to the
        // general usage message.
        if (args[i] == "--jobs" && i + 1 < args.size()) {
            if (jobsGiven) {
                return Repeated(args[i]);
            }
            jobsGiven = true;
            // The ++i takes the value along with its option, so the loop does not read it as an
            // option of its own.
            const auto n = CanonicalNumber(args[++i], 1, 1024);
            if (!n) {
                return Usage("--jobs takes a whole number from 1 to 1024");
            }
            request.jobs = *n;
        } else if (args[i] == "--csv" && i + 1 < args.size()) {
            // The optional itself records that the option was seen, so no separate flag is needed
            // as for --jobs.
            if (request.csv) {
                return Repeated(args[i]);
            }
            request.csv = std::string(args[++i]);
            if (request.csv->empty()) {
                return Usage("--csv takes a file name");
            }
        } else {
            return Usage("stats takes --jobs N and --csv FILE");
        }
    }
    // The bar is drawn only on a terminal; in a redirected log its carriage returns would pile up.
    const bool tty = isatty(STDERR_FILENO) == 1;
    if (tty) {
        request.progress = ProgressBar;
    }
    const int status = RunStats(request, out.stream, std::cerr);
    // The bar leaves the cursor on its own line, so this ends the line, whether or not the run
    // succeeded.
    if (tty) {
        std::fputc('\n', stderr);
    }
    return Finish(out, status);
}

int Replay(const std::vector<std::string_view>& args, Output& out) {
    if (!args.empty()) {
        return Usage("replay reads its script from standard input and takes no arguments");
    }
    return Finish(out, RunReplay(std::cin, out.stream, std::cerr).exitCode);
}

int Run(int argc, char** argv) {
    // Ensures that `all` below has at least one element, which all[0] and all.begin() + 1 rely on.
    if (argc < 2) {
        return Usage("which command?");
    }
    Output out;
    const std::vector<std::string_view> all(argv + 1, argv + argc);
    // --help and --version win wherever they stand, as with most programs.
    for (const auto arg : all) {
        if (arg == "--help" || arg == "-h") {
            out.stream << kHelp;
            return Finish(out, 0);
        }
        if (arg == "--version") {
            out.stream << "shucks-lab " SHUCKS_VERSION "\n";
            return Finish(out, 0);
        }
    }
    const std::string_view command = all[0];
    const std::vector<std::string_view> args(all.begin() + 1, all.end());
    if (command == "deal") {
        return Deal(args, out);
    }
    if (command == "solve") {
        return Solve(args, out);
    }
    if (command == "stats") {
        return Stats(args, out);
    }
    if (command == "replay") {
        return Replay(args, out);
    }
    if (command == "help") {
        out.stream << kHelp;
        return Finish(out, 0);
    }
    // Only the wording differs from the case below; both return 2.
    if (command.starts_with('-')) {
        return Usage("unknown option \"" + std::string(command) + "\"");
    }
    return Usage("unknown command \"" + std::string(command) + "\"");
}

}  // namespace

// An exception leaving main() would end the program through std::terminate(); caught here, it
// becomes a message and status 2.
int main(int argc, char** argv) {
    try {
        // Unsynchronised streams read their input in large blocks. Their
        // buffers are allocated here, so this too may run out of memory.
        std::ios::sync_with_stdio(false);
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // This handler has to precede the std::exception one, which would otherwise catch
        // bad_alloc as its base class.
        std::cerr << "shucks-lab: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "shucks-lab: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "shucks-lab: an unexpected error\n";
    }
    return 2;
}
