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
