// SPDX-License-Identifier: MIT
// Time to draw all 53 card pictures without the cache, at 100 % and 200 %.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "cards/card_pictures.h"

namespace {

void BM_DrawAllCards(benchmark::State& state) {
    const qreal dpr = static_cast<qreal>(state.range(0)) / 100.0;
    for (auto _ : state) {
        shucks::cards::DrawAllCards(dpr);
    }
    state.SetLabel("dpr " + std::to_string(dpr).substr(0, 4));
}
BENCHMARK(BM_DrawAllCards)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Pixmaps need a GUI application; no screen is needed to draw them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
