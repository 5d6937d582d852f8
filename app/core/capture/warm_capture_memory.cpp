#include "app/core/capture/warm_capture_memory.h"

#include <utility>

namespace app {

WarmCaptureMemory::WarmCaptureMemory(CaptureMemoryBudget budget, std::function<void()> giveBack)
    : budget_(budget), release_(std::move(giveBack)) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(budget_.quiet);
  quiet_.callOnTimeout([this] { release(); });
}

void WarmCaptureMemory::captureStarted() { quiet_.stop(); }

void WarmCaptureMemory::captureEnded(qint64 keptBytes) {
  if (keptBytes > budget_.bytes) release();
  else quiet_.start();
}

void WarmCaptureMemory::release() {
  quiet_.stop();
  release_();
}

}  // namespace app
