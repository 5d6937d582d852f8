#include "app/core/ocr/local/ocr_underscore_runs.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

// Characters with their step runs as the recogniser gave them for code read two steps apart.
OcrDecoded decoded(const std::vector<std::tuple<QString, int, int>>& characters) {
  OcrDecoded d;
  for (const auto& [text, first, last] : characters) {
    d.text += text;
    d.characters.push_back({text.size(), first, last});
  }
  d.steps = 60;
  return d;
}

TEST(OcrUnderscoreRuns, LongRunsStandForSeveralUnderscores) {
  struct Case {
    OcrDecoded in;
    QString text;
  };
  const Case cases[] = {
      // "_name_" with the underscore runs of the real recogniser on "__name__" (5 steps, 2 apart)
      {decoded({{"_", 1, 5}, {"n", 7, 7}, {"a", 9, 9}, {"m", 11, 11}, {"e", 13, 13}, {"_", 14, 18}}), "__name__"},
      // snake_case: a run of one step is one underscore
      {decoded({{"g", 1, 1}, {"r", 3, 3}, {"a", 5, 5}, {"b", 7, 7}, {"_", 9, 9}, {"s", 11, 11}}), "grab_s"},
      // too few characters to know the advance
      {decoded({{"_", 1, 9}, {"a", 11, 11}}), "_a"},
  };
  for (const auto& c : cases) {
    const auto out = withUnderscoreRuns(c.in);
    EXPECT_EQ(out.text, c.text);
    EXPECT_EQ(out.characters.size(), static_cast<std::size_t>(c.text.size()));
  }
  const auto split = withUnderscoreRuns(cases[0].in).characters;
  EXPECT_EQ(std::pair(split[0].firstStep, split[0].lastStep), std::pair(1, 2));
  EXPECT_EQ(std::pair(split[1].firstStep, split[1].lastStep), std::pair(3, 5));
}

}  // namespace
}  // namespace app
