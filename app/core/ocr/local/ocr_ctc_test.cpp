#include "app/core/ocr/local/ocr_ctc.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_line.h"
#include "app/core/ocr/local/ocr_model_contract.h"
#include "app/core/ocr/local/ocr_recognize_message.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

const QStringList kDictionary{"a", "b", "c", "d", "e", "f", "g", " "};  // 8 entries, 9 classes
constexpr int kClasses = 9;

// One logit row per step with the given best class (5 against 0 elsewhere).
std::vector<float> logits(const std::vector<int>& best) {
  std::vector<float> rows;
  for (int c : best)
    for (int k = 0; k < kClasses; ++k) rows.push_back(k == c ? 5.0f : 0.0f);
  return rows;
}

TEST(OcrCtc, GreedyDecodingTable) {
  struct Case {
    std::vector<int> classes;
    QString text;
  };
  const Case cases[] = {
      {{5, 5, 0, 5, 7, 7}, "eeg"},  // a blank between two equal classes counts the class twice
      {{0, 0, 0}, ""},
      {{1, 8, 2}, "a b"},           // the appended space class
      {{3}, "c"},
  };
  for (const auto& c : cases) {
    const auto scores = logits(c.classes);
    const auto decoded = ctcGreedyDecode(scores, kClasses, kDictionary, 0, int(c.classes.size()));
    EXPECT_EQ(decoded.text, c.text);
    if (c.text.isEmpty()) EXPECT_EQ(decoded.confidence, 0);
    else EXPECT_NEAR(decoded.confidence, 1 / (1 + 8 * std::exp(-5.0)), 1e-9);  // softmax of logits
  }
}

// Each character keeps the run of steps it was read at: the spacing between scripts reads them.
TEST(OcrCtc, CharactersKeepTheirStepRuns) {
  const std::vector<int> best{0, 5, 5, 0, 5, 7, 7, 7, 0};
  const auto full = ctcGreedyDecode(logits(best), kClasses, kDictionary, 0, int(best.size()));
  const std::vector<quint32> indices(best.begin(), best.end());
  const auto compact = ctcGreedyDecodeCompact(indices, std::vector<double>(best.size(), 0.9), kClasses, kDictionary, 0,
                                              int(best.size()));
  for (const auto& decoded : {full, compact}) {
    ASSERT_EQ(decoded.characters.size(), 3u);
    EXPECT_EQ(decoded.steps, 9);
    EXPECT_EQ(std::pair(decoded.characters[0].firstStep, decoded.characters[0].lastStep), std::pair(1, 2));
    EXPECT_EQ(std::pair(decoded.characters[1].firstStep, decoded.characters[1].lastStep), std::pair(4, 4));
    EXPECT_EQ(std::pair(decoded.characters[2].firstStep, decoded.characters[2].lastStep), std::pair(5, 7));
  }
}

TEST(OcrCtc, NanRowsAreBlankAndProbabilitiesAreClamped) {
  std::vector<float> scores(kClasses, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(ctcGreedyDecode(scores, kClasses, kDictionary, 0, 1).text, "");

  std::vector<float> probabilities(2 * kClasses, 0.0f);
  probabilities[2] = 0.7f;             // step 0: class 2 with 0.7
  probabilities[0] = 0.3f;
  probabilities[kClasses + 4] = 1.0f;  // step 1: class 4 with 1.0
  EXPECT_TRUE(rowsAreSoftmaxed(probabilities, 0, 2, kClasses));
  const auto decoded = ctcGreedyDecode(probabilities, kClasses, kDictionary, 0, 2);
  EXPECT_EQ(decoded.text, "bd");
  EXPECT_NEAR(decoded.confidence, 0.85, 1e-6);
  EXPECT_THROW(ctcGreedyDecode(probabilities, kClasses, kDictionary, 1, 2), OcrModelContractFailure);
}

TEST(OcrCtc, CompactPathMatchesTheFullPathAndChecksEveryStep) {
  const std::vector<int> best{5, 5, 0, 5, 7, 7};
  const auto scores = logits(best);
  const auto full = ctcGreedyDecode(scores, kClasses, kDictionary, 0, 6);
  const std::vector<quint32> indices(best.begin(), best.end());
  const std::vector<double> probabilities(6, 1 / (1 + 8 * std::exp(-5.0)));
  const auto compact = ctcGreedyDecodeCompact(indices, probabilities, kClasses, kDictionary, 0, 6);
  EXPECT_EQ(compact.text, full.text);
  EXPECT_NEAR(compact.confidence, full.confidence, 1e-6);

  const auto message = [&](std::vector<quint32> i, std::vector<double> p, qint64 offset, int steps) {
    try {
      ctcGreedyDecodeCompact(i, p, kClasses, kDictionary, offset, steps);
    } catch (const OcrModelContractFailure& failure) {
      return failure.message();
    }
    return QString();
  };
  EXPECT_EQ(message({1, 9}, {0.5, 0.5}, 0, 2), "compact rec argmax index is out of range");
  EXPECT_EQ(message({1, 2}, {0.5, 1.5}, 0, 2), "compact rec probability is invalid");
  EXPECT_EQ(message({1, 2}, {0.5, std::nan("")}, 0, 2), "compact rec probability is invalid");
  EXPECT_EQ(message({1, 2}, {0.5, 0.5}, 1, 2), "compact rec output length mismatches");
  EXPECT_EQ(message({1}, {0.5}, 0, 0), "compact rec output length mismatches");
}

OcrLine line(const QString& text, double left, double top, double right, double bottom) {
  return OcrLine{text, 1, 0, {left, top, right, bottom}, {}};
}

TEST(OcrLines, JoiningTable) {
  struct Case {
    std::vector<OcrLine> lines;
    QString joined;
  };
  const Case cases[] = {
      {{line("Hello", 0, 0, 50, 20), line("World", 60, 0, 110, 20)}, "Hello World"},
      {{line("Hello", 0, 0, 50, 20), line("World", 54, 0, 104, 20)}, "HelloWorld"},
      // The gap against the line height decides, whatever the characters at the join.
      {{line("你好", 0, 0, 50, 20), line("世界", 100, 0, 150, 20)}, "你好 世界"},
      {{line("你好", 0, 0, 50, 20), line("世界", 54, 0, 104, 20)}, "你好世界"},
      {{line("26", 0, 0, 20, 20), line("}", 40, 0, 50, 20)}, "26 }"},
      {{line("查找...", 0, 0, 60, 20), line("Ctrl+F", 120, 0, 180, 20)}, "查找... Ctrl+F"},
      {{line("a", 0, 0, 10, 8), line("b", 20, 5, 30, 13)}, "a\nb"},  // 5 > max(8, 6) / 2
      {{line("v2", 0, 0, 20, 20), line("beta", 200, 0, 240, 20)}, "v2 beta"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(joinOcrLines(c.lines), c.joined);
  EXPECT_FALSE(isLatinOrDigit(""));
  EXPECT_FALSE(isLatinOrDigit(QString::fromUtf8("\xF0\x9F\x98\x80")));  // outside the basic plane
}

TEST(OcrLines, MapForm) {
  OcrLine l{"x", 0.5, 180, {1, 2, 3, 4}, {OcrPoint{1, 2}, {3, 2}, {3, 4}, {1, 4}}};
  EXPECT_EQ(common::writeJson(encodeOcrLine(l)),
            R"({"text":"x","confidence":0.5,"rotationDegrees":180,"box":{"left":1.0,"top":2.0,"right":3.0,"bottom":4.0},"polygon":[[1.0,2.0],[3.0,2.0],[3.0,4.0],[1.0,4.0]]})");
}

}  // namespace
}  // namespace app
