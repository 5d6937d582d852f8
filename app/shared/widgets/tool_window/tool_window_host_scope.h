#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"

class QWidget;

namespace app {

enum class ToolWindowPhase { idle, initializing, failed };

// What a tool page may ask of the window that hosts it.
class ToolWindowActions {
 public:
  virtual ~ToolWindowActions() = default;
  virtual bool pinned() const = 0;
  virtual QCoro::Task<void> openTransfer(ToolTransfer transfer) = 0;
  virtual QCoro::Task<void> capture() = 0;
  virtual QCoro::Task<void> hide() = 0;
  virtual QCoro::Task<void> togglePin() = 0;
};

// Where the pages below a window find its actions and its start-up phase.
class ToolWindowHostScope {
 public:
  virtual ~ToolWindowHostScope() = default;
  virtual ToolWindowActions& actions() = 0;
  virtual ToolWindowPhase phase() const = 0;

  static void attach(QWidget* root, ToolWindowHostScope* scope);
  static ToolWindowHostScope* maybeOf(const QWidget* widget);
  // Opens `transfer` through the window that hosts `page`; nothing outside a window.
  static QCoro::Task<void> openTransferFrom(const QWidget* page, ToolTransfer transfer);
};

}  // namespace app
