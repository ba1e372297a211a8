// SPDX-License-Identifier: MIT
// Time for the help window to open, fill and paint itself, from the Help
// command until its OK button could be pressed, for the shipped help file and
// for the files that cost a text box the most: huge clusters of combining
// accents, one enormous line, one enormous paragraph.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "windows/windows.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;
const std::string kAcute = "\xCC\x81";  // U+0301, a combining accent

std::string Repeat(const std::string& unit, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + unit.size());
    while (s.size() + unit.size() <= bytes) {
        s += unit;
    }
    return s;
}

std::string HelpFile(int which) {
    switch (which) {
        case 1:  // one letter and 16 M accents on it
            return Repeat("a", 1) + Repeat(kAcute, 32 * kMiB - 1);
        case 2:  // one line of 63 MiB with no place to break
            return Repeat("x", 63 * kMiB);
        case 3:  // 1 MiB of accents with no letter
            return Repeat(kAcute, kMiB);
        case 4:  // 63 MiB of words in one paragraph
            return Repeat("shucks solitaire ", 63 * kMiB);
        case 5:  // more lines than are shown, each a short word
            return Repeat("shucks\n", 7 * 200000);
        case 6:  // right-to-left and left-to-right words in turn, with emoji
            return Repeat("\xD8\xB4\xD9\x83\xD8\xB3 shucks \xF0\x9F\x83\x8F ", 63 * kMiB);
        default: {
            std::ifstream in(SHUCKS_SHIPPED_HELP, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
}

const char* const kNames[] = {"shipped help file",      "letter + 16 M accents", "63 MiB line",
                              "1 MiB of accents",       "63 MiB paragraph",      "200 000 lines",
                              "63 MiB of mixed scripts"};

// Opens the help window and presses its OK once it has been painted.
void OpenAndClose() {
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            std::fprintf(stderr, "the help window did not open\n");
            std::abort();
        }
        modal->grab();  // paints it as a screen would, text layout included
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
            b->click();
        }
    });
    shucks::windows::ShowHelp(nullptr);
}

void BM_OpenHelp(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const fs::path dir =
        fs::temp_directory_path() / ("shucks-help-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        const std::string bytes = HelpFile(which);
        std::ofstream(dir / "shucks!.hep", std::ios::binary) << bytes;
    }
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    for (auto _ : state) {
        OpenAndClose();
    }
    fs::current_path(before);
    fs::remove_all(dir);
    state.SetLabel(kNames[which]);
}
BENCHMARK(BM_OpenHelp)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
