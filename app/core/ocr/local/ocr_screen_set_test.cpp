// Reading order on rendered screens with exact truth, read by the real small model in the real
// worker: the character error in reading order and order-free, per screen and over the set.
#include <cstdio>

#include <gtest/gtest.h>

#include "app/core/ocr/local/ocr_dictionary.h"
#include "app/core/ocr/local/ocr_pipeline.h"
#include "app/core/ocr/local/ocr_screen_set.h"
#include "app/core/ocr/local/ocr_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

// Just above what the set gives now, so that a change that puts rows or panes out of order fails.
constexpr double kMaxInOrderError = 0.02;
constexpr double kMaxOrderFreeError = 0.015;
// No screen may be read far out of order.
constexpr double kMaxScreenInOrderError = 0.06;

TEST(OcrScreenSet, ScreensAreReadInOrder) {
  testing::OcrWorkerEnvironment env;
  if (!env.ready()) GTEST_SKIP() << env.why();
  QTemporaryDir models;
  QString why;
  const QString folder = testing::installSmallOcrModel(models.path(), &why);
  if (folder.isEmpty()) GTEST_SKIP() << why.toStdString();
  auto runner = std::make_shared<NativeTensorRunner>(env.bridge(), folder, std::nullopt);
  OcrPipeline pipeline(runner, ocrPipelineDescriptor("ocr/ppocrv6-small")->spec,
                       readOcrDictionary(folder + "/keys.txt"));
  common::waitForTask(pipeline.load());

  testing::OcrCharacterErrors total;
  for (const auto& screen : testing::ocrScreenSet()) {
    const QString read = common::waitForTask(pipeline.recognize(screen.image, nullptr)).text;
    const auto errors = testing::ocrCharacterErrors(read, screen.truth);
    const double inOrder = static_cast<double>(errors.inOrder) / errors.characters;
    std::printf("%-30s in order %6.2f %%  order-free %6.2f %%\n", qPrintable(screen.name), 100 * inOrder,
                100.0 * errors.orderFree / errors.characters);
    EXPECT_LE(inOrder, kMaxScreenInOrderError) << screen.name.toStdString() << " read as:\n"
                                               << read.toStdString() << "\nexpected:\n"
                                               << screen.truth.join('\n').toStdString();
    total.inOrder += errors.inOrder;
    total.orderFree += errors.orderFree;
    total.characters += errors.characters;
  }
  const double inOrder = static_cast<double>(total.inOrder) / total.characters;
  const double orderFree = static_cast<double>(total.orderFree) / total.characters;
  std::printf("set: %lld characters, in order %.2f %%, order-free %.2f %%\n",
              static_cast<long long>(total.characters), 100 * inOrder, 100 * orderFree);
  EXPECT_LE(inOrder, kMaxInOrderError);
  EXPECT_LE(orderFree, kMaxOrderFreeError);
}

TEST(OcrScreenSet, CharacterErrorsCountEditsInOrderAndOrderFree) {
  const auto same = testing::ocrCharacterErrors("ab\ncd", {"ab", "cd"});
  EXPECT_EQ(same.inOrder, 0);
  EXPECT_EQ(same.characters, 5);
  const auto swapped = testing::ocrCharacterErrors("cd\n  ab", {"ab", "cd"});
  EXPECT_GT(swapped.inOrder, 0);
  EXPECT_EQ(swapped.orderFree, 0);
  EXPECT_EQ(testing::ocrCharacterErrors("ab\nce", {"ab", "cd"}).orderFree, 1);
}

}  // namespace
}  // namespace app
