// The final quality gate over an assembled English-to-Chinese translation of about 3,000 characters.
#include <benchmark/benchmark.h>

#include "app/core/translation/planning/translation_final_quality_gate.h"

namespace {

using namespace app;

void BM_FinalGateEnglishToChinese(benchmark::State& state) {
  const QString source = QStringLiteral(
      "Open https://example.com/docs and copy {count} files, 1,234 in all, by 3.5 seconds. ").repeated(30);
  const QString output = QStringLiteral(
      "打开 https://example.com/docs 并复制 {count} 个文件，共 1,234 个，用时 3.5 秒。这一段落描述了设置窗口的行为。").repeated(30);
  TranslationSegmentationPlan plan;
  plan.segments.push_back({QStringLiteral("b:segment-0"), source, 0, 0, source.size(), 1, {}});
  plan.segmentCount = 1;
  const TranslationFinalQualityGate gate;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gate.check(output, plan, {output}, source, QStringLiteral("zh-Hans")));
  }
  state.counters["outputChars"] = double(output.size());
}
BENCHMARK(BM_FinalGateEnglishToChinese)->Unit(benchmark::kMicrosecond);

}  // namespace
