// The output guard over outputs of about 2,000 characters.
#include <benchmark/benchmark.h>

#include <QString>

#include "app/core/translation/text/translation_output_guard.h"

namespace {

QString sentenceText(int sentences, const char* sentence) {
  QString text;
  for (int i = 0; i < sentences; ++i) text += QString::fromUtf8(sentence).arg(i * 37 % 1000);
  return text;
}

void BM_GuardEnglishToChinese(benchmark::State& state) {
  const QString source = sentenceText(25, "Order %1 ships on 12:30 from https://shop.example/item. ");
  const QString output = sentenceText(60, "订单 %1 于 12:30 发货，详见 https://shop.example/item 页面说明。");
  const app::StructuralTranslationOutputGuard guard;
  for (auto _ : state) benchmark::DoNotOptimize(guard.evaluateSync(false, source, "zh-Hans", output));
  state.counters["outputChars"] = double(output.size());
}
BENCHMARK(BM_GuardEnglishToChinese)->Unit(benchmark::kMicrosecond);

void BM_GuardChineseToEnglish(benchmark::State& state) {
  const QString source = sentenceText(30, "第 %1 项：价格上涨了百分之五，请于明天之前确认。");
  const QString output = sentenceText(45, "Item %1: the price rose by five percent, confirm before tomorrow. ");
  const app::StructuralTranslationOutputGuard guard;
  for (auto _ : state) benchmark::DoNotOptimize(guard.evaluateSync(false, source, "en", output));
  state.counters["outputChars"] = double(output.size());
}
BENCHMARK(BM_GuardChineseToEnglish)->Unit(benchmark::kMicrosecond);

}  // namespace


