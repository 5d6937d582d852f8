// The exit code of our test mains: CTest reads it as passed, failed or skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace {

int probeExitCode(const std::string& environment) {
  const std::string command = environment + " '" + std::getenv("TOLVANE_TEST_OUTCOME_PROBE") + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TestOutcome, SkipsWithoutFailuresReadAsSkippedAndFailuresAlwaysAsFailed) {
  const struct {
    const char* environment;
    int exitCode;
  } cases[] = {
      {"env", 0},
      {"env PROBE_SKIP=1", TOLVANE_TEST_SKIPPED_EXIT_CODE},
      {"env PROBE_FAIL=1", 1},
      {"env PROBE_SKIP=1 PROBE_FAIL=1", 1},
      {"env PROBE_SKIP_ALL=1 PROBE_FAIL=1", TOLVANE_TEST_SKIPPED_EXIT_CODE},
  };
  for (const auto& c : cases) EXPECT_EQ(probeExitCode(c.environment), c.exitCode) << c.environment;
}

}  // namespace
