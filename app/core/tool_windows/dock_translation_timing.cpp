#include "app/core/tool_windows/dock_translation_timing.h"

namespace app {

QString DockTranslationTimingOwner::begin(const std::optional<QString>& requestId, double offsetMs) {
  const QString id = requestId ? *requestId : QStringLiteral("dock-translation-%1-%2").arg(clock_.wallMicros()).arg(counter_++);
  if (!active_.count(id)) {
    Entry& entry = active_[id];
    entry.offsetMs = offsetMs;
    entry.stopwatch.start();
  }
  return id;
}

void DockTranslationTimingOwner::cancel(const QString& id) { active_.erase(id); }

}  // namespace app
