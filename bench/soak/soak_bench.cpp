// SPDX-License-Identifier: MIT
// Plays 10 000 games (or the number given) through the table on the
// offscreen platform and prints the process's peak memory after game 100,
// 1000 and 10 000: a table that leaks grows between the lines.
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "soak_player.h"

namespace {

// A field of /proc/self/status in kB, -1 when absent.
long StatusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int games = argc > 1 ? std::atoi(argv[1]) : 10000;
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();

    std::printf("%8s %12s %12s %12s %9s\n", "game", "VmHWM kB", "maxrss kB", "VmRSS kB", "seconds");
    shucks::soak::SoakOptions options;
    options.games = games;
    options.afterGame = [&](int n) {
        if (n == 1 || n == 10 || n == 100 || n == 1000 || n % 2500 == 0 || n == games) {
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%8d %12ld %12ld %12ld %9.1f\n", n, StatusKb("VmHWM"), MaxRssKb(),
                        StatusKb("VmRSS"), s);
            std::fflush(stdout);
        }
    };
    const auto r = shucks::soak::PlayGames(options);
    std::printf("%d games, %ld moves, %d won, %zu faults, ended %s\n", r.games, r.steps, r.wins,
                r.faults.size(), r.ended ? "yes" : "no");
    for (const auto& f : r.faults) {
        std::printf("  %s\n", f.c_str());
    }
    return r.faults.empty() && r.ended ? 0 : 1;
}
