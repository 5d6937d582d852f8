#include "tests/support/run_all_tests.h"

#include <gtest/gtest.h>

namespace tolvane::test {

int runAllTests() {
  const int result = RUN_ALL_TESTS();
  if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
    return TOLVANE_TEST_SKIPPED_EXIT_CODE;
  return result;
}

}  // namespace tolvane::test
