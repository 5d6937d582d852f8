// Layered identification of about 10 KB of mixed text.
#include <benchmark/benchmark.h>

#include <QString>

#include <memory>

#include "app/core/translation/text/compact_latin_language_classifier.h"
#include "app/core/translation/text/layered_language_identifier.h"

namespace {

QString mixedText(qsizetype utf8Bytes) {
  const QString piece = QString::fromUtf8(
      "请检查设置后再保存文件。The settings are saved when you close the window, see https://example.org/a. "
      "Les fichiers sont enregistrés. 价格 12.5 元。");
  QString text;
  while (text.toUtf8().size() < utf8Bytes) text += piece;
  return text;
}

void BM_LayeredIdentificationMixed10KB(benchmark::State& state) {
  const QString text = mixedText(10 * 1024);
  const app::LayeredLanguageIdentifier identifier(std::make_shared<app::CompactLatinLanguageClassifier>());
  for (auto _ : state) benchmark::DoNotOptimize(identifier.detectSync(text));
  state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_LayeredIdentificationMixed10KB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
