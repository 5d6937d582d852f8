#include "app/shared/widgets/tool_window/tool_window_host_scope.h"

#include <QVariant>
#include <QWidget>

namespace app {
namespace {
constexpr char kScopeProperty[] = "tolvaneToolWindowHostScope";
}

void ToolWindowHostScope::attach(QWidget* root, ToolWindowHostScope* scope) {
  root->setProperty(kScopeProperty, QVariant::fromValue(static_cast<void*>(scope)));
}

ToolWindowHostScope* ToolWindowHostScope::maybeOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(kScopeProperty);
    if (value.isValid()) return static_cast<ToolWindowHostScope*>(value.value<void*>());
  }
  return nullptr;
}

QCoro::Task<void> ToolWindowHostScope::openTransferFrom(const QWidget* page, ToolTransfer transfer) {
  ToolWindowHostScope* host = maybeOf(page);
  if (!host) co_return;
  QCoro::Task<void> opening = host->actions().openTransfer(std::move(transfer));
  co_await std::move(opening);
}

}  // namespace app
