#include "app/features/capture/capture_navigation_port.h"

#include "app/core/storage/app_errors.h"

namespace app {

void CaptureNavigationPort::push(const QString& path) {
  if (!hooks_.push) throw StateError(QStringLiteral("capture navigation is not bound"));
  if (!hooks_.push(path)) throw StateError(QStringLiteral("capture route is unknown: ") + path);
}

void CaptureNavigationPort::popIfPossible() {
  if (hooks_.canPop && hooks_.pop && hooks_.canPop()) hooks_.pop();
}

}  // namespace app
