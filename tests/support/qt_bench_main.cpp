// Google Benchmark's main for benchmarks that need a Qt application object: built once per kind
// (core, and gui on the offscreen platform for benchmarks that paint without a screen).
#include <benchmark/benchmark.h>

#if defined(TOLVANE_BENCH_QT_GUI)
#include <QGuiApplication>
#else
#include <QCoreApplication>
#endif

int main(int argc, char** argv) {
#if defined(TOLVANE_BENCH_QT_GUI)
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
