#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

// The main of a benchmark that draws widgets: a Qt application on the offscreen platform
// around the registered benchmarks.
inline int RunOffscreenBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
