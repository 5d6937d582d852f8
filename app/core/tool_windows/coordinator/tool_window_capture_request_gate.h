#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

// Admits one capture requester at a time. Everything but complete() runs without waiting, so two
// requests in the same loop turn can never both get in.
class ToolWindowCaptureRequestGate {
 public:
  const std::optional<DesktopWindowKind>& requester() const { return requester_; }

  bool tryAcquire(DesktopWindowKind kind);
  // False when free, or when `kind` is given and is not the holder; else frees the gate.
  bool release(std::optional<DesktopWindowKind> kind);
  void reset() { requester_.reset(); }

  // Runs `action` and then frees the gate for the holder read before it, whatever the outcome.
  // Only a holder that was there at the start is released, and only while it still holds the
  // gate: a requester that got in while the action ran keeps it.
  QCoro::Task<void> complete(std::function<QCoro::Task<void>()> action);

 private:
  std::optional<DesktopWindowKind> requester_;
  // Bumped by every acquisition, so complete() can tell its holder from a later one of the same kind.
  std::uint64_t acquisitions_ = 0;
};

}  // namespace app
