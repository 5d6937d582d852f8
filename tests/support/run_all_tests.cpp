#include "tests/support/run_all_tests.h"

#include <gtest/gtest.h>

namespace tolvane::test {

int runAllTests() {
  const int result = RUN_ALL_TESTS();
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  // A skip in a global environment's set-up skips every test, which GoogleTest then counts as passed.
  if (result == 0 && (run.skipped_test_count() > 0 || run.ad_hoc_test_result().Skipped()))
    return TOLVANE_TEST_SKIPPED_EXIT_CODE;
  return result;
}

}  // namespace tolvane::test
