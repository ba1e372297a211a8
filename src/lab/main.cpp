// SPDX-License-Identifier: MIT
// shucks-lab: deals, the exact solver, statistics over every seed, and
// replays of scripted moves through the game's own rules.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "game/deck.h"
#include "lab/commands.h"
#include "lab/parse.h"
#include "lab/replay.h"
#include "lab/stats.h"

#ifndef SHUCKS_VERSION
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

int Usage(std::string_view problem) {
    std::cerr << "shucks-lab: " << problem << '\n' << kHint;
    return 2;
}

// Standard output is checked once at the end: a full disk or a closed file
// must not look like success to the script that ran us.
int Finish(int status) {
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        const int error = errno;
        std::cerr << "shucks-lab: cannot write to standard output";
        if (error != 0) {
            std::cerr << ": " << std::strerror(error);
        }
        std::cerr << '\n';
        return 2;
    }
    return status;
}

int Deal(const std::vector<std::string_view>& args) {
    if (args.size() != 1) {
        return Usage("deal takes one seed");
    }
    const auto seed = CanonicalNumber(args[0], 0, kSeedCount - 1);
    if (!seed) {
        return Usage("the seed is a whole number from 0 to 9999");
    }
    std::cout << FormatDeal(DealForSeed(*seed)) << '\n';
    return Finish(0);
}

int Solve(const std::vector<std::string_view>& args) {
    bool moves = false;
    for (const auto arg : args) {
        if (arg == "--moves") {
            moves = true;
        } else {
            return Usage("solve takes only --moves");
        }
    }
    return Finish(RunSolve(std::cin, std::cout, std::cerr, moves));
}

void ProgressBar(std::size_t done, std::size_t total) {
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / std::max<std::size_t>(total, 1));
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total);
    std::fflush(stderr);
}

std::string Percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
    return text;
}

// The table file, opened before the long work so that a bad name fails at
// once. Non-blocking for the open only: a FIFO that nobody reads is an error
// (ENXIO) instead of a wait without end, and one with a reader works.
FILE* OpenCsv(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        std::cerr << "shucks-lab: cannot write " << path << ": "
                  << (error == ENXIO ? "it is a FIFO with no reader" : std::strerror(error))
                  << '\n';
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    FILE* file =
        flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 ? nullptr : fdopen(fd, "w");
    if (file == nullptr) {
        std::cerr << "shucks-lab: cannot write " << path << ": " << std::strerror(errno) << '\n';
        close(fd);
    }
    return file;
}

int Stats(const std::vector<std::string_view>& args) {
    unsigned cores = std::thread::hardware_concurrency();
    int jobs = cores == 0 ? 1 : static_cast<int>(std::min(cores, 1024u));
    std::optional<std::string> csv;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jobs" && i + 1 < args.size()) {
            const auto n = CanonicalNumber(args[++i], 1, 1024);
            if (!n) {
                return Usage("--jobs takes a whole number from 1 to 1024");
            }
            jobs = *n;
        } else if (args[i] == "--csv" && i + 1 < args.size()) {
            csv = std::string(args[++i]);
            if (csv->empty()) {
                return Usage("--csv takes a file name");
            }
        } else {
            return Usage("stats takes --jobs N and --csv FILE");
        }
    }
    FILE* csvFile = csv ? OpenCsv(*csv) : nullptr;
    if (csv && csvFile == nullptr) {
        return 2;
    }
    const auto deals = SeededDeals();
    SolveOptions options;
    options.jobs = jobs;
    const bool tty = isatty(STDERR_FILENO) == 1;
    if (tty) {
        options.progress = [&](std::size_t done) { ProgressBar(done, deals.size()); };
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<DealRecord> records;
    try {
        records = SolveAll(deals, options);
    } catch (const std::system_error& e) {
        // Most often a memory limit too small for that many thread stacks.
        if (csvFile != nullptr) {
            std::fclose(csvFile);
        }
        std::cerr << "shucks-lab: cannot start " << jobs << " thread" << (jobs == 1 ? "" : "s")
                  << ": " << e.what() << " (try fewer --jobs)\n";
        return 2;
    } catch (...) {
        if (csvFile != nullptr) {
            std::fclose(csvFile);
        }
        throw;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (tty) {
        std::fputc('\n', stderr);
    }

    std::size_t won = 0;
    std::size_t autoWon = 0;
    double summed = 0.0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        won += records[i].won ? 1 : 0;
        autoWon += records[i].autoWon ? 1 : 0;
        summed += records[i].seconds;
        if (records[i].seconds > records[worst].seconds) {
            worst = i;
        }
    }
    const std::size_t n = records.size();
    char text[256];
    std::snprintf(text, sizeof text, "deals                      %zu (seeds 0 to %zu)\n", n, n - 1);
    std::cout << text;
    std::cout << "winnable with perfect play " << won << " (" << Percent(won, n) << ")\n";
    std::cout << "won by the simple player   " << autoWon << " (" << Percent(autoWon, n) << ")\n";
    std::snprintf(
        text, sizeof text,
        "total time                 %.3f s on %d thread%s (solver time over all deals %.3f s)\n",
        wall, jobs, jobs == 1 ? "" : "s", summed);
    std::cout << text;
    std::snprintf(
        text, sizeof text, "worst deal                 seed %zu, %.3f ms, %llu states, %s\n", worst,
        records[worst].seconds * 1000.0, static_cast<unsigned long long>(records[worst].states),
        records[worst].won ? "win" : "loss");
    std::cout << text;
    int status = 0;
    if (csvFile != nullptr) {
        std::fputs("seed,verdict,states\n", csvFile);
        for (std::size_t i = 0; i < n; ++i) {
            std::fprintf(csvFile, "%zu,%s,%llu\n", i, records[i].won ? "win" : "loss",
                         static_cast<unsigned long long>(records[i].states));
        }
        // The close flushes the last of it: its failure is as much a loss.
        const bool failed = std::ferror(csvFile) != 0;
        if (std::fclose(csvFile) != 0 || failed) {
            std::cerr << "shucks-lab: writing " << *csv << " failed";
            if (!failed) {
                std::cerr << ": " << std::strerror(errno);
            }
            std::cerr << '\n';
            status = 2;
        }
    }
    return Finish(status);
}

int Replay(const std::vector<std::string_view>& args) {
    if (!args.empty()) {
        return Usage("replay reads its script from standard input and takes no arguments");
    }
    return Finish(RunReplay(std::cin, std::cout, std::cerr).exitCode);
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        return Usage("which command?");
    }
    const std::vector<std::string_view> all(argv + 1, argv + argc);
    // --help and --version win wherever they stand, as with most programs.
    for (const auto arg : all) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return Finish(0);
        }
        if (arg == "--version") {
            std::cout << "shucks-lab " SHUCKS_VERSION "\n";
            return Finish(0);
        }
    }
    const std::string_view command = all[0];
    const std::vector<std::string_view> args(all.begin() + 1, all.end());
    if (command == "deal") {
        return Deal(args);
    }
    if (command == "solve") {
        return Solve(args);
    }
    if (command == "stats") {
        return Stats(args);
    }
    if (command == "replay") {
        return Replay(args);
    }
    if (command == "help") {
        std::cout << kHelp;
        return Finish(0);
    }
    if (command.starts_with('-')) {
        return Usage("unknown option \"" + std::string(command) + "\"");
    }
    return Usage("unknown command \"" + std::string(command) + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Unsynchronised streams read their input in large blocks. Their
        // buffers are allocated here, so this too may run out of memory.
        std::ios::sync_with_stdio(false);
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "shucks-lab: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "shucks-lab: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "shucks-lab: an unexpected error\n";
    }
    return 2;
}
