// The SMaLL-100 merge on one long word: 20,000 characters of unspaced Chinese (aim: under 20 ms).
#include <benchmark/benchmark.h>

#include "app/core/translation/pipelines/small100_tokenizer.h"
#include "common/json.h"

namespace {

constexpr int kCharacters = 3000;

// 3,000 CJK characters, every adjacent pair of them a merge (in a fixed shuffled order of ranks),
// and the merged pairs in the vocabulary: the heavy case of a real vocabulary, where most pairs of a
// Chinese text have a rank.
const app::Small100Tokenizer& tokenizer() {
  static const app::Small100Tokenizer instance = [] {
    common::Json vocab = {{"<unk>", 3}, {"\u2581", 4}};
    common::Json merges = common::Json::array();
    const auto character = [](int i) { return QString(QChar(char16_t(0x4E00 + i))).toStdString(); };
    for (int i = 0; i < kCharacters; ++i) vocab[character(i)] = 5 + i;
    int id = 5 + kCharacters;
    for (int i = 0; i < kCharacters; ++i) {
      const int j = (i * 7919 + 13) % kCharacters;
      merges.push_back(common::Json::array({character(i), character(j)}));
      vocab[character(i) + character(j)] = id++;
    }
    merges.push_back(common::Json::array({"\u2581", character(0)}));
    return app::Small100Tokenizer::fromJson(
        common::writeJson({{"model", {{"type", "BPE"}, {"vocab", vocab}, {"merges", merges}}}}));
  }();
  return instance;
}

// Pairs that merge, one after another, so that every other position holds a ranked pair.
QString unspacedChinese(int length) {
  QString text;
  text.reserve(length);
  unsigned state = 12345;
  while (text.size() < length) {
    state = state * 1103515245u + 12345u;
    const int i = static_cast<int>((state >> 8) % kCharacters);
    text += QChar(char16_t(0x4E00 + i));
    text += QChar(char16_t(0x4E00 + (i * 7919 + 13) % kCharacters));
  }
  return text;
}

void Small100EncodeUnspacedChinese(benchmark::State& state) {
  const auto& t = tokenizer();
  const QString text = unspacedChinese(static_cast<int>(state.range(0)));
  std::size_t ids = 0;
  for (auto _ : state) {
    const auto encoded = t.encode(text);
    ids = encoded.size();
    benchmark::DoNotOptimize(encoded.data());
  }
  state.counters["ids"] = static_cast<double>(ids);
}

}  // namespace

BENCHMARK(Small100EncodeUnspacedChinese)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
