#pragma once

#include <QWidget>
#include <QWindow>

namespace host {

// The X window that shows `widget` now. Changing a top-level's flags can give it a new X window
// while QWidget::winId() still answers the old one; the QWindow always knows the current one.
inline quintptr nativeWindowId(const QWidget* widget) {
  if (widget == nullptr) return 0;
  const QWindow* handle = widget->windowHandle();
  return handle != nullptr ? static_cast<quintptr>(handle->winId()) : static_cast<quintptr>(widget->winId());
}

}  // namespace host
