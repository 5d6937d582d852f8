// Planning time against text size: linear when 1 MB takes about ten times as long as 100 KB.
#include <benchmark/benchmark.h>

#include <QFile>

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_segmentation_planner.h"
#include "app/core/translation/planning/translation_source_tokens.h"

namespace {

using namespace app;

// The mixed article repeated to the given size in UTF-16 code units.
QString articleOf(qsizetype units) {
  QFile file(QStringLiteral(TRANSLATION_PLANNING_FIXTURES "/mixed_article.txt"));
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
  const QString article = QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
  QString text;
  while (text.size() < units) text += article;
  text.truncate(units);
  if (text.back().isHighSurrogate()) text.chop(1);
  return text;
}

TranslationSegmentationPlanner::Params chineseToEnglish(const QString& text) {
  TranslationSegmentationPlanner::Params params;
  params.backend = InferencePlanBackend::cpu;
  params.requestId = QStringLiteral("bench");
  params.sourceLanguage = QStringLiteral("zh-Hans");
  params.targetLanguage = QStringLiteral("en");
  params.sourceText = text;
  params.sourceTokenCount = estimateTranslationSourceTokens(text);
  params.workloadClass = TranslationWorkloadClass::ultraLong;
  return params;
}

// Plans the text once per iteration with the regular model; the segment count of the plan.
int planRepeatedly(benchmark::State& state, const TranslationSegmentationPlanner::Params& params) {
  const TranslationModelSpec spec = *TranslationModelCatalog::specForModelId(QStringLiteral("translation/hy-mt2-1.8b-q4"));
  int segments = 0;
  for (auto _ : state) {
    const TranslationSegmentationPlan plan = TranslationSegmentationPlanner().plan(spec, params);
    segments = plan.segmentCount;
    benchmark::DoNotOptimize(segments);
  }
  return segments;
}

void BM_PlanMixedText(benchmark::State& state) {
  const QString text = articleOf(state.range(0));
  TranslationSegmentationPlanner::Params params = chineseToEnglish(text);
  state.counters["segments"] = planRepeatedly(state, params);
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_PlanMixedText)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

// A recognised page: one OCR block per line, each its own paragraph, so the paragraph lookup of
// every segment meets thousands of blocks.
void BM_PlanOcrLines(benchmark::State& state) {
  const QString text = articleOf(state.range(0));
  TranslationSegmentationPlanner::Params params = chineseToEnglish(text);
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    end = end < 0 ? text.size() : end + 1;
    params.ocrBlocks.push_back({start, end, static_cast<int>(params.ocrBlocks.size())});
    start = end;
  }
  state.counters["segments"] = planRepeatedly(state, params);
  state.counters["blocks"] = static_cast<double>(params.ocrBlocks.size());
}
BENCHMARK(BM_PlanOcrLines)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
