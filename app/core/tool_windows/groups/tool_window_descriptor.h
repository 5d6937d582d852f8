#pragma once

#include <QSizeF>
#include <QString>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

// The fixed title and window sizes of one tool kind (logical pixels).
struct ToolWindowDescriptor {
  DesktopWindowKind kind;
  QString title;
  QSizeF defaultSize;
  QSizeF minimumSize;
  QSizeF maximumSize;

  static const ToolWindowDescriptor& of(DesktopWindowKind kind);
};

// The least size of every group window.
inline constexpr double kToolGroupMinimumWidth = 550;
inline constexpr double kToolGroupMinimumHeight = 380;

}  // namespace app
