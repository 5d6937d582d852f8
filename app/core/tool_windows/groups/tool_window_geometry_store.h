#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

class Prefs;

// The saved frame of one tool kind.
struct ToolWindowGeometry {
  QPointF position;
  QSizeF size;
  QString displayId;  // empty when not saved
  bool pinned = true;  // true when not saved
};

// Six preferences per kind: "toolWindow.<kind>.x", ".y", ".width", ".height", ".displayId", ".pinned".
class ToolWindowGeometryStore {
 public:
  explicit ToolWindowGeometryStore(Prefs& prefs) : prefs_(prefs) {}

  static QString key(DesktopWindowKind kind, const char* field);

  // None when any of x, y, width or height is missing.
  QCoro::Task<std::optional<ToolWindowGeometry>> restore(DesktopWindowKind kind);
  // Completes when all six writes have; fails when one failed.
  QCoro::Task<void> save(DesktopWindowKind kind, const ToolWindowGeometry& geometry);

 private:
  Prefs& prefs_;
};

}  // namespace app
