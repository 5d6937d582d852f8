// Reading order on rendered screens with exact truth, read by the real small model in the real
// worker: the character error in reading order and order-free, per screen and over the set.
#include <cstdio>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_pipeline.h"
#include "app/core/ocr/local/ocr_screen_set.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

struct Limits {
  double inOrder, orderFree, screenInOrder;
};

class OcrScreenSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { small = new testing::SmallOcrPipeline(); }
  static void TearDownTestSuite() { delete small; }
  void SetUp() override {
    if (!small->pipeline) GTEST_SKIP() << small->why;
  }

  // Reads every screen and checks the errors against `limits`; prints the figures.
  static void expectReadInOrder(const std::vector<testing::OcrScreen>& screens, const Limits& limits) {
    testing::OcrCharacterErrors total;
    for (const auto& screen : screens) {
      const QString read = common::waitForTask(small->pipeline->recognize(screen.image, nullptr)).text;
      const auto errors = testing::ocrCharacterErrors(read, screen.truth);
      const double inOrder = static_cast<double>(errors.inOrder) / errors.characters;
      std::printf("%-30s in order %6.2f %%  order-free %6.2f %%\n", qPrintable(screen.name), 100 * inOrder,
                  100.0 * errors.orderFree / errors.characters);
    EXPECT_LE(inOrder, limits.screenInOrder) << screen.name.toStdString() << " read as:\n"
                                               << read.toStdString() << "\nexpected:\n"
                                               << screen.truth.join('\n').toStdString();
      total.inOrder += errors.inOrder;
      total.orderFree += errors.orderFree;
      total.characters += errors.characters;
    }
    const double inOrder = static_cast<double>(total.inOrder) / total.characters;
    const double orderFree = static_cast<double>(total.orderFree) / total.characters;
    std::printf("%zu screens, %lld characters: in order %.2f %%, order-free %.2f %%\n", screens.size(),
                static_cast<long long>(total.characters), 100 * inOrder, 100 * orderFree);
    EXPECT_LE(inOrder, limits.inOrder);
    EXPECT_LE(orderFree, limits.orderFree);
  }

  static inline testing::SmallOcrPipeline* small = nullptr;
};

// The set in two halves, each a test of its own (see CMakeLists.txt). Limits just above what the
// halves give now, so that a change that puts rows or panes out of order fails.
std::vector<testing::OcrScreen> halfOfTheSet(bool first) {
  auto set = testing::ocrScreenSet();
  const auto middle = set.begin() + static_cast<std::ptrdiff_t>(set.size() / 2);
  first ? set.erase(middle, set.end()) : set.erase(set.begin(), middle);
  return set;
}

TEST_F(OcrScreenSetTest, TablesSettingsAndPanesAreReadInOrder) {
  expectReadInOrder(halfOfTheSet(true), {0.01, 0.005, 0.03});
}

TEST_F(OcrScreenSetTest, ChatsCodeListsAndCardsAreReadInOrder) {
  expectReadInOrder(halfOfTheSet(false), {0.01, 0.005, 0.03});
}

// A window's title bar is read first and its status bar last, the sidebar and the page between them.
TEST_F(OcrScreenSetTest, WholeWindowsKeepTheirTitleAndStatusBarsInPlace) {
  expectReadInOrder(testing::ocrWindowSet(), {0.01, 0.005, 0.02});
}

// The full screens of the benchmark's quality set (tools/ocr_screens) keep their order too, the
// desktop's two columns of text on shared rows among them.
TEST_F(OcrScreenSetTest, TheQualitySetsFullScreensKeepTheirOrder) {
  const QString folder = qEnvironmentVariable("TOLVANE_SOURCE_DIR") + "/tools/ocr_screens/";
  QFile file(folder + "truth.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
  std::vector<testing::OcrScreen> screens;
  for (auto it = truth.begin(); it != truth.end(); ++it) {
    if (!it.key().startsWith("screen-")) continue;
    testing::OcrScreen screen{it.key(), QImage(folder + it.key() + ".png"), {}};
    ASSERT_FALSE(screen.image.isNull()) << it.key().toStdString();
    for (const auto& line : it.value().toArray()) screen.truth.append(line.toString());
    screens.push_back(std::move(screen));
  }
  ASSERT_EQ(screens.size(), 4u);
  expectReadInOrder(screens, {0.01, 0.005, 0.02});
}

// Leading spaces of a line, after its line number when it has one.
int indentOf(const QString& line) {
  qsizetype start = 0;
  while (start < line.size() && line[start].isDigit()) ++start;
  if (start > 0 && start < line.size() && line[start] == ' ') ++start;
  else start = 0;
  qsizetype end = start;
  while (end < line.size() && line[end] == ' ') ++end;
  return static_cast<int>(end - start);
}

// Code, JSON and terminals are read with each line's indentation, or with none; never with spaces
// that are not there (a "--" or "- " the model left out among them).
TEST_F(OcrScreenSetTest, CodeIsReadWithItsIndentationOrNone) {
  int right = 0, indented = 0;
  for (const auto& screen : testing::ocrCodeSet()) {
    const QString read = common::waitForTask(small->pipeline->recognize(screen.image, nullptr)).text;
    const QStringList lines = read.split('\n');
    ASSERT_EQ(lines.size(), screen.truth.size()) << screen.name.toStdString() << " read as:\n" << read.toStdString();
    int screenRight = 0, screenIndented = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const int got = indentOf(lines[i]), want = indentOf(screen.truth[i]);
      EXPECT_TRUE(got == want || got == 0) << screen.name.toStdString() << " line " << i + 1 << ": \""
                                          << lines[i].toStdString() << "\" for \"" << screen.truth[i].toStdString() << '"';
      screenIndented += want > 0;
      screenRight += want > 0 && got == want;
    }
    std::printf("%-34s %d of %d indented lines right\n", qPrintable(screen.name), screenRight, screenIndented);
    if (screenRight < screenIndented) std::printf("%s\n", qPrintable(read));
    right += screenRight;
    indented += screenIndented;
  }
  std::printf("code set: %d of %d indented lines right\n", right, indented);
  EXPECT_GE(right, 0.9 * indented);
}

TEST(OcrCharacterErrors, EditsAreCountedInOrderAndOrderFree) {
  const auto same = testing::ocrCharacterErrors("ab\ncd", {"ab", "cd"});
  EXPECT_EQ(same.inOrder, 0);
  EXPECT_EQ(same.characters, 5);
  const auto swapped = testing::ocrCharacterErrors("cd\n  ab", {"ab", "cd"});
  EXPECT_GT(swapped.inOrder, 0);
  EXPECT_EQ(swapped.orderFree, 0);
  EXPECT_EQ(testing::ocrCharacterErrors("ab\nce", {"ab", "cd"}).orderFree, 1);
  // A code line that loses its number costs the number, not the whole line; a row read as two
  // lines costs nothing order-free.
  const auto numberLost = testing::ocrCharacterErrors("1 import os\nif x:\n3 return", {"1 import os", "2 if x:", "3 return"});
  EXPECT_EQ(numberLost.inOrder, 2);
  EXPECT_EQ(numberLost.orderFree, 1);
  EXPECT_EQ(testing::ocrCharacterErrors("Name\nSize", {"Name Size"}).orderFree, 0);
}

}  // namespace
}  // namespace app
