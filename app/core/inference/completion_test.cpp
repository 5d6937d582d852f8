#include "app/core/inference/completion.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "common/wait_for_task.h"

namespace app {
namespace {

// Every waiter of one completion reads the whole value: a value moved out for the first would
// leave the others an empty one.
TEST(CompletionTest, EveryWaiterGetsTheWholeValue) {
  Completion<QStringList> completion;
  auto first = completion.result();
  auto second = completion.result();
  completion.complete({QStringLiteral("a"), QStringLiteral("b")});
  EXPECT_EQ(common::waitForTask(std::move(first)), QStringList({"a", "b"}));
  EXPECT_EQ(common::waitForTask(std::move(second)), QStringList({"a", "b"}));
  EXPECT_EQ(common::waitForTask(completion.result()), QStringList({"a", "b"}));
}

TEST(CompletionTest, AFailureReachesEveryWaiterAndSettlesOnce) {
  Completion<QString> completion;
  EXPECT_TRUE(completion.fail(std::runtime_error("worker gone")));
  EXPECT_FALSE(completion.complete(QStringLiteral("late")));
  for (int i = 0; i < 2; ++i) EXPECT_THROW(common::waitForTask(completion.result()), std::runtime_error);
}

}  // namespace
}  // namespace app
