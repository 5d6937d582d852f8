#include "app/core/history/off_thread.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <stdexcept>
#include <string>

#include "app/core/history/history_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

// A result that counts its copies: a large one (the stored conversations) must reach the
// awaiting side without any.
struct Counted {
  static inline std::atomic<int> copies = 0;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) {}
  Counted(const Counted& other) : text(other.text) { ++copies; }
  Counted(Counted&&) noexcept = default;
  Counted& operator=(const Counted&) = delete;
  Counted& operator=(Counted&&) noexcept = default;
};

TEST(OffThread, TheResultReachesTheAwaitingSideWithoutACopy) {
  testing::ensureApplication();
  QThreadPool pool;
  Counted::copies = 0;
  const Counted result = common::waitForTask(offThread(pool, [] { return Counted(std::string(1 << 20, 'x')); }));
  EXPECT_EQ(result.text.size(), std::size_t(1) << 20);
  EXPECT_EQ(Counted::copies, 0);
}

TEST(OffThread, TheWorksFailureIsRethrownOnTheAwaitingSideAndAVoidWorkRuns) {
  testing::ensureApplication();
  QThreadPool pool;
  EXPECT_THROW(common::waitForTask(offThread(pool, []() -> int { throw std::runtime_error("disk gone"); })), std::runtime_error);
  std::atomic<bool> ran = false;
  common::waitForTask(offThread(pool, [&] { ran = true; }));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace app
