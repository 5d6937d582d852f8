#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace app {

// How much memory a capture may leave resident for the next one, and for how long.
struct CaptureMemoryBudget {
  qint64 bytes = 160LL * 1024 * 1024;  // a 4K desktop keeps about 33 MB (its segment)
  std::chrono::milliseconds quiet{20000};  // without a capture, then everything goes back
  // but a grab's buffer this small (a desktop up to 1920 x 1200), which stays: the next capture,
  // however late, then faults in no fresh desktop-sized memory.
  qint64 restingGrabBytes = 1920LL * 1200 * 4;
};

// Keeps the buffers of the last capture warm, so the next grab and first frame touch no fresh
// pages, and gives them back once no capture came for a quiet period, or at once when they would
// exceed the budget.
class WarmCaptureMemory {
 public:
  WarmCaptureMemory(CaptureMemoryBudget budget, std::function<void()> giveBack);

  void captureStarted();
  // The capture ended holding `keptBytes` for the next one.
  void captureEnded(qint64 keptBytes);
  bool releasePending() const { return quiet_.isActive(); }
  const CaptureMemoryBudget& budget() const { return budget_; }

 private:
  void release();

  CaptureMemoryBudget budget_;
  std::function<void()> release_;
  QTimer quiet_;
};

}  // namespace app
