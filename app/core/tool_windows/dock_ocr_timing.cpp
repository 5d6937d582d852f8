#include "app/core/tool_windows/dock_ocr_timing.h"

#include "app/core/storage/app_errors.h"

namespace app {

QString DockOcrTimingOwner::begin() {
  const QString id = QStringLiteral("dock-ocr-%1-%2").arg(clock_.wallMicros()).arg(counter_++);
  if (active_.count(id)) throw StateError(QStringLiteral("duplicate Dock OCR requestId: ") + id);
  active_[id].start();
  return id;
}

void DockOcrTimingOwner::cancel(const QString& id) { active_.erase(id); }

std::optional<double> DockOcrTimingOwner::elapsedMsForRequest(const QString& id) const {
  const auto entry = active_.find(id);
  if (entry == active_.end()) return std::nullopt;
  return entry->second.nsecsElapsed() / 1e6;
}

}  // namespace app
