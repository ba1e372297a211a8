// shucks-lab: deals, the exact solver, statistics over every seed, and
// replays of scripted moves through the game's own rules.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/deck.h"
#include "game/random.h"
#include "lab/commands.h"
#include "lab/parse.h"
#include "lab/replay.h"
#include "lab/stats.h"

namespace {

using namespace shucks;
using namespace shucks::lab;

constexpr std::string_view kUsage =
    "usage: shucks-lab deal SEED\n"
    "       shucks-lab solve [--moves]          < deals\n"
    "       shucks-lab stats [--jobs N] [--csv FILE]\n"
    "       shucks-lab replay                   < deal and moves\n"
    "\n"
    "deal    prints the 52 card ids that the game deals for SEED (0 to 9999)\n"
    "solve   answers each line of 52 card ids with \"win STATES\" or \"loss STATES\";\n"
    "        --moves adds a winning line of play, one move a line, indented\n"
    "stats   solves the deals of every seed and sums up\n"
    "replay  plays a deal line and the moves after it through the game's rules;\n"
    "        moves: box N, table, discard N, discard deck, click N, yes, no, ok\n";

int Usage(std::string_view problem) {
    std::cerr << "shucks-lab: " << problem << "\n\n" << kUsage;
    return 2;
}

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

int Deal(const std::vector<std::string_view>& args) {
    if (args.size() != 1) {
        return Usage("deal takes one seed");
    }
    const auto seed = WholeNumber(args[0], 0, kSeedCount - 1);
    if (!seed) {
        return Usage("the seed is a whole number from 0 to 9999");
    }
    std::cout << FormatDeal(DealForSeed(*seed)) << '\n';
    return 0;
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
    return RunSolve(std::cin, std::cout, std::cerr, moves);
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

int Stats(const std::vector<std::string_view>& args) {
    unsigned cores = std::thread::hardware_concurrency();
    int jobs = cores == 0 ? 1 : static_cast<int>(cores);
    std::string csv;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jobs" && i + 1 < args.size()) {
            const auto n = WholeNumber(args[++i], 1, 1024);
            if (!n) {
                return Usage("--jobs takes a whole number from 1 to 1024");
            }
            jobs = *n;
        } else if (args[i] == "--csv" && i + 1 < args.size()) {
            csv = std::string(args[++i]);
        } else {
            return Usage("stats takes --jobs N and --csv FILE");
        }
    }
    std::ofstream csvFile;
    if (!csv.empty()) {
        csvFile.open(csv);
        if (!csvFile) {
            std::cerr << "shucks-lab: cannot write " << csv << '\n';
            return 1;
        }
    }
    const auto deals = SeededDeals();
    SolveOptions options;
    options.jobs = jobs;
    const bool tty = isatty(STDERR_FILENO) == 1;
    if (tty) {
        options.progress = [&](std::size_t done) { ProgressBar(done, deals.size()); };
    }
    const auto start = std::chrono::steady_clock::now();
    const auto records = SolveAll(deals, options);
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
    std::printf("deals                      %zu (seeds 0 to %zu)\n", n, n - 1);
    std::printf("winnable with perfect play %zu (%s)\n", won, Percent(won, n).c_str());
    std::printf("won by the simple player   %zu (%s)\n", autoWon, Percent(autoWon, n).c_str());
    std::printf(
        "total time                 %.3f s on %d thread%s (solver time over all deals %.3f s)\n",
        wall, jobs, jobs == 1 ? "" : "s", summed);
    std::printf("worst deal                 seed %zu, %.3f ms, %llu states, %s\n", worst,
                records[worst].seconds * 1000.0,
                static_cast<unsigned long long>(records[worst].states),
                records[worst].won ? "win" : "loss");
    if (csvFile.is_open()) {
        csvFile << "seed,verdict,states\n";
        for (std::size_t i = 0; i < n; ++i) {
            csvFile << i << ',' << (records[i].won ? "win" : "loss") << ',' << records[i].states
                    << '\n';
        }
        csvFile.close();
        if (!csvFile) {
            std::cerr << "shucks-lab: writing " << csv << " failed\n";
            return 1;
        }
    }
    return 0;
}

int Replay(const std::vector<std::string_view>& args) {
    if (!args.empty()) {
        return Usage("replay reads its script from standard input and takes no arguments");
    }
    SystemClock clock;
    return RunReplay(std::cin, std::cout, std::cerr, clock).exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("which command?");
    }
    const std::string_view command = argv[1];
    std::vector<std::string_view> args(argv + 2, argv + argc);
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
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    return Usage("unknown command \"" + std::string(command) + "\"");
}
