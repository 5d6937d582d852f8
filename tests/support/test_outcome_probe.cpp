// A test program whose outcome the environment chooses: PROBE_SKIP skips a test,
// PROBE_SKIP_ALL skips every test from a global environment, PROBE_FAIL fails one.
// Run by test_outcome_test.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class SkipAll : public testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("PROBE_SKIP_ALL")) GTEST_SKIP() << "asked to skip every test";
  }
};

[[maybe_unused]] testing::Environment* const skipAll = testing::AddGlobalTestEnvironment(new SkipAll);

}  // namespace

TEST(Probe, Skips) {
  if (std::getenv("PROBE_SKIP")) GTEST_SKIP() << "asked to skip";
}

TEST(Probe, Fails) { EXPECT_EQ(std::getenv("PROBE_FAIL"), nullptr) << "asked to fail"; }
