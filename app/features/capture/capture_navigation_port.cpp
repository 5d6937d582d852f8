#include "app/features/capture/capture_navigation_port.h"

#include "app/core/foundation/storage/app_errors.h"

namespace app {

void CaptureNavigationPort::push(const QString& path) {
  if (!hooks_.push) throw StateError(QStringLiteral("capture navigation is not bound"));
  pushed(path, hooks_.push(path));
}

void CaptureNavigationPort::push(const QString& path, const std::any& extra) {
  if (!hooks_.pushWithExtra) throw StateError(QStringLiteral("capture navigation is not bound"));
  pushed(path, hooks_.pushWithExtra(path, extra));
}

void CaptureNavigationPort::pushed(const QString& path, bool ok) {
  if (!ok) throw StateError(QStringLiteral("capture route is unknown: ") + path);
  pushed_.removeAll(nullptr);
  if (QWidget* page = currentContext()) pushed_.append(page);
}

bool CaptureNavigationPort::pop() {
  if (!hooks_.canPop || !hooks_.pop || !hooks_.canPop()) return false;
  pushed_.removeAll(currentContext());
  hooks_.pop();
  return true;
}

void CaptureNavigationPort::popIfPossible() {
  if (!pop()) return;
  if (QWidget* top = currentContext(); top && top->isVisible()) top->setFocus(Qt::OtherFocusReason);
}

void CaptureNavigationPort::popPushedPages() {
  pushed_.removeAll(nullptr);
  while (!pushed_.isEmpty() && pushed_.contains(currentContext()) && pop()) {
  }
}

}  // namespace app
