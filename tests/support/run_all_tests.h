#pragma once

namespace tolvane::test {

// Runs every registered test. A run that skipped tests and failed none exits with
// TOLVANE_TEST_SKIPPED_EXIT_CODE, which CTest reports as "skipped", so a skip never
// reads as a pass and a failure is never hidden behind a skip.
int runAllTests();

}  // namespace tolvane::test
