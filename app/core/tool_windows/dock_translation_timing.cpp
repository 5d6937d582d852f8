#include "app/core/tool_windows/dock_translation_timing.h"

namespace app {

QString DockTranslationTimingOwner::begin(const std::optional<QString>& requestId, double offsetMs) {
  const QString id = requestId ? *requestId : QStringLiteral("dock-translation-%1-%2").arg(clock_.wallMicros()).arg(counter_++);
  if (!isActive(id)) {
    Entry& entry = active_[id];
    entry.offsetMs = offsetMs;
    entry.stopwatch.start();
  }
  return id;
}

void DockTranslationTimingOwner::cancel(const QString& requestId) { active_.erase(requestId); }

std::optional<double> DockTranslationTimingOwner::elapsedMs(const QString& requestId) const {
  const auto entry = active_.find(requestId);
  if (entry == active_.end()) return std::nullopt;
  return entry->second.offsetMs + entry->second.stopwatch.nsecsElapsed() / 1e6;
}

}  // namespace app
