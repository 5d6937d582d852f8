// A test program whose outcome the environment chooses: PROBE_SKIP skips a test,
// PROBE_FAIL fails one. Run by test_outcome_test.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(Probe, Skips) {
  if (std::getenv("PROBE_SKIP")) GTEST_SKIP() << "asked to skip";
}

TEST(Probe, Fails) { EXPECT_EQ(std::getenv("PROBE_FAIL"), nullptr) << "asked to fail"; }
