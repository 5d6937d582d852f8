#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "app/core/ocr/local/ocr_diagnostics.h"

namespace app {

// Model runs 0 .. count - 1 in a row, each input made ahead: while run i goes on, the input of run
// i + 1 is made on the thread pool and run i + 1 is started, so the model never waits for the pixel
// work or the decoding around it (on the worker route the next run waits for the engine's one
// inference slot; on the host's it runs beside). Outputs are finished in run order, so results do
// not depend on the overlap.
//   prepare(i) -> std::vector<float>   the input of run i, on a pool thread (its time adds to `prepareKey`)
//   start(i, const std::vector<float>&) -> QCoro::Task<Output>   the input lives until the run is done
//   finish(i, Output)                  on the caller's thread
// On a failure every run and input still under way is awaited before it is rethrown: none outlives
// what the callbacks refer to.
template <class Output, class Prepare, class Start, class Finish>
QCoro::Task<void> overlappedRuns(std::size_t count, OcrDiagnosticCollector& diagnostics, const char* prepareKey,
                                 Prepare prepare, Start start, Finish finish) {
  // Two runs in flight keep the model busy; more would only queue inputs.
  constexpr std::size_t kRunsInFlight = 2;
  struct Made {
    std::vector<float> input;
    double ms = 0;
  };
  struct Run {
    std::size_t index;
    std::unique_ptr<Made> made;
    QCoro::Task<Output> output;
  };
  if (count == 0) co_return;
  std::deque<Run> running;
  std::unique_ptr<Made> next;
  QFuture<void> making;
  const auto make = [&](std::size_t i) {
    next = std::make_unique<Made>();
    making = QtConcurrent::run([&prepare, made = next.get(), i] {
      QElapsedTimer timer;
      timer.start();
      made->input = prepare(i);
      made->ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    });
  };
  std::exception_ptr failure;
  try {
    make(0);
    for (std::size_t i = 0; i < count; ++i) {
      co_await making;
      std::unique_ptr<Made> made = std::move(next);
      diagnostics.addStageMs(prepareKey, made->ms);
      if (i + 1 < count) make(i + 1);
      QCoro::Task<Output> output = start(i, made->input);
      running.push_back(Run{i, std::move(made), std::move(output)});
      while (running.size() == kRunsInFlight || (i + 1 == count && !running.empty())) {
        Run done = std::move(running.front());
        running.pop_front();
        Output result = co_await std::move(done.output);
        finish(done.index, std::move(result));
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  co_await making;
  for (auto& run : running) {
    try {
      co_await std::move(run.output);
    } catch (...) {
      // The first failure is the one reported.
    }
  }
  std::rethrow_exception(failure);
}

}  // namespace app
