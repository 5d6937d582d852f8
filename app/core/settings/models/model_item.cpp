#include "app/core/settings/models/model_item.h"

#include <algorithm>
#include <cmath>

namespace app {

QString modelStatusName(ModelStatus status) {
  switch (status) {
    case ModelStatus::notInstalled: return QStringLiteral("notInstalled");
    case ModelStatus::downloading: return QStringLiteral("downloading");
    case ModelStatus::finalizing: return QStringLiteral("finalizing");
    case ModelStatus::uninstalling: return QStringLiteral("uninstalling");
    case ModelStatus::installed: return QStringLiteral("installed");
    case ModelStatus::failed: return QStringLiteral("failed");
    case ModelStatus::builtin: return QStringLiteral("builtin");
  }
  return QStringLiteral("notInstalled");
}

bool ModelItem::effectiveInstalled() const {
  return installed.value_or(status == ModelStatus::installed || status == ModelStatus::builtin ||
                            status == ModelStatus::uninstalling);
}

int ModelItem::completedPercent() const { return std::clamp(static_cast<int>(std::lround(progress * 100)), 0, 100); }

QString ModelItem::remainingTimeLabel() const {
  // Nothing downloaded yet means no estimate (a zero kept from an earlier download is none).
  if (remainingSeconds < 1) return completedPercent() == 0 ? QStringLiteral("正在计算剩余时间") : QStringLiteral("即将完成");
  if (remainingSeconds < 60) return QStringLiteral("约 %1 秒").arg(remainingSeconds);
  const int minutes = remainingSeconds / 60;
  const int seconds = remainingSeconds % 60;
  if (seconds == 0) return QStringLiteral("约 %1 分钟").arg(minutes);
  return QStringLiteral("约 %1 分 %2 秒").arg(minutes).arg(seconds);
}

}  // namespace app
