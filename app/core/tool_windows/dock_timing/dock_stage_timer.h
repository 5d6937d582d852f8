#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <map>
#include <optional>

#include "app/core/tool_windows/dock_timing/dock_timing_stopwatch.h"
#include "common/clock.h"

namespace app {

// The running and finished measurements of requests started from the capture dock, by request
// id: a running one has its stopwatch and the first reading of each of its `kStages` stages; a
// finished one keeps its `Result` until it is cancelled. The OCR and the translation timings are
// its two uses.
template <class Result, std::size_t kStages>
class DockStageTimer {
 public:
  struct Running {
    DockTimingStopwatch stopwatch;
    std::array<std::optional<double>, kStages> stages{};
  };

  explicit DockStageTimer(const common::Clock& clock) : clock_(clock) {}

  // "<prefix>-<microseconds>-<counter>".
  QString nextId(const char* prefix) {
    return QStringLiteral("%1-%2-%3").arg(QLatin1String(prefix)).arg(clock_.wallMicros()).arg(counter_++);
  }
  // Starts measuring `id`, counting `offsetMs` as already gone; false when `id` already runs.
  bool start(const QString& id, double offsetMs = 0) {
    return active_.try_emplace(id, Running{DockTimingStopwatch(clock_, offsetMs), {}}).second;
  }
  void mark(const QString& id, std::size_t stage) {
    if (const auto it = active_.find(id); it != active_.end()) it->second.stopwatch.mark(it->second.stages[stage]);
  }
  const Running* running(const QString& id) const {
    const auto it = active_.find(id);
    return it == active_.end() ? nullptr : &it->second;
  }
  const Result* finished(const QString& id) const {
    const auto it = finished_.find(id);
    return it == finished_.end() ? nullptr : &it->second;
  }
  void keep(const QString& id, Result result) { finished_.insert_or_assign(id, std::move(result)); }
  // The request's record is written: its measurement stops, its result stays.
  void stop(const QString& id) { active_.erase(id); }
  void cancel(const QString& id) {
    active_.erase(id);
    finished_.erase(id);
  }

 private:
  const common::Clock& clock_;
  std::map<QString, Running> active_;
  std::map<QString, Result> finished_;
  std::uint64_t counter_ = 0;
};

}  // namespace app
