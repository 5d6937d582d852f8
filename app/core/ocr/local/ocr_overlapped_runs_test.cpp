#include "app/core/ocr/local/ocr_overlapped_runs.h"

#include <stdexcept>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "common/wait_for_task.h"

namespace app::overlapped_runs_test {

// Runs that finish out of order (the first slowest), one of them failing where `failAt` says.
struct Fixture {
  std::vector<std::size_t> prepared, started, finished;
  int running = 0, mostRunning = 0;
  std::size_t failAt = SIZE_MAX;

  QCoro::Task<int> run(std::size_t index, const std::vector<float>& input) {
    ++running;
    mostRunning = std::max(mostRunning, running);
    co_await QCoro::sleepFor(std::chrono::milliseconds(index == 0 ? 60 : 5));
    --running;
    if (index == failAt) throw std::runtime_error("run failed");
    co_return static_cast<int>(input.at(0));
  }

  QCoro::Task<void> overlap(std::size_t count, OcrDiagnosticCollector& diagnostics) {
    co_await overlappedRuns<int>(
        count, diagnostics, "prepare_ms",
        [](std::size_t index) { return std::vector<float>{static_cast<float>(10 * index)}; },
        [this](std::size_t index, const std::vector<float>& input) {
          started.push_back(index);
          return run(index, input);
        },
        [this](std::size_t index, int output) {
          EXPECT_EQ(output, static_cast<int>(10 * index));
          finished.push_back(index);
        });
  }
};

TEST(OcrOverlappedRuns, OutputsAreFinishedInRunOrderWithTwoRunsInFlight) {
  Fixture fixture;
  OcrDiagnosticCollector diagnostics(true);
  common::waitForTask(fixture.overlap(5, diagnostics));
  EXPECT_EQ(fixture.started, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(fixture.finished, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(fixture.mostRunning, 2);
  EXPECT_EQ(fixture.running, 0);

  Fixture none;
  common::waitForTask(none.overlap(0, diagnostics));
  EXPECT_TRUE(none.started.empty());
}

TEST(OcrOverlappedRuns, AFailureWaitsForTheRunsUnderWayAndIsRethrown) {
  Fixture fixture;
  fixture.failAt = 1;
  OcrDiagnosticCollector diagnostics(false);
  EXPECT_THROW(common::waitForTask(fixture.overlap(5, diagnostics)), std::runtime_error);
  // Run 2 had started beside run 1; it ended before the failure came out, and nothing after it was finished.
  EXPECT_EQ(fixture.running, 0);
  EXPECT_EQ(fixture.finished, (std::vector<std::size_t>{0}));
  EXPECT_EQ(fixture.started, (std::vector<std::size_t>{0, 1, 2}));
}

}  // namespace app::overlapped_runs_test
