// The palette tab's card stack opened over a long palette: from its creation to the painted grid.
#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include "app/features/color/color_card_stack.h"

namespace app {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "color_palette_open_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

QList<ColorSample> samples(int count) {
  QList<ColorSample> out;
  for (int i = 0; i < count; ++i)
    out.append({QString::number(i), 0xFF000000 | QRgb(i * 2654435761u & 0xFFFFFF), {i % 1920, i % 1080},
                {i % 1920, i % 1080}, QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9))});
  return out;
}

void BM_PaletteOpen(benchmark::State& state) {
  application();
  const QList<ColorSample> palette = samples(int(state.range(0)));
  QWidget window;
  window.resize(520, 420);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* stack = new ColorCardStack({}, &window);
    stack->setGeometry(window.rect());
    stack->setPalette(QStringLiteral("未命名色卡"), palette);
    stack->show();
    QApplication::processEvents();  // the layout's posted events: the grid gets its viewport
    window.repaint();               // paints the grid synchronously
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["cards"] = double(stack->grid()->cards().size());
    delete stack;
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PaletteOpen)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace app

BENCHMARK_MAIN();
