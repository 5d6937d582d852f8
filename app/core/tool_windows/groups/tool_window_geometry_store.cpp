#include "app/core/tool_windows/groups/tool_window_geometry_store.h"

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/prefs.h"

namespace app {

QString ToolWindowGeometryStore::key(DesktopWindowKind kind, const char* field) {
  return QStringLiteral("toolWindow.") + desktopWindowKindName(kind) + QLatin1Char('.') + QLatin1String(field);
}

QCoro::Task<std::optional<ToolWindowGeometry>> ToolWindowGeometryStore::restore(DesktopWindowKind kind) {
  const auto x = co_await prefs_.getDouble(key(kind, "x"));
  const auto y = co_await prefs_.getDouble(key(kind, "y"));
  const auto width = co_await prefs_.getDouble(key(kind, "width"));
  const auto height = co_await prefs_.getDouble(key(kind, "height"));
  if (!x || !y || !width || !height) co_return std::nullopt;
  const auto displayId = co_await prefs_.getString(key(kind, "displayId"));
  const auto pinned = co_await prefs_.getBool(key(kind, "pinned"));
  co_return ToolWindowGeometry{{*x, *y}, {*width, *height}, displayId.value_or(QString()), pinned.value_or(true)};
}

QCoro::Task<void> ToolWindowGeometryStore::save(DesktopWindowKind kind, const ToolWindowGeometry& geometry) {
  // The preference store queues the writes together; each is awaited for its outcome.
  auto x = prefs_.setDouble(key(kind, "x"), geometry.position.x());
  auto y = prefs_.setDouble(key(kind, "y"), geometry.position.y());
  auto width = prefs_.setDouble(key(kind, "width"), geometry.size.width());
  auto height = prefs_.setDouble(key(kind, "height"), geometry.size.height());
  auto displayId = prefs_.setString(key(kind, "displayId"), geometry.displayId);
  auto pinned = prefs_.setBool(key(kind, "pinned"), geometry.pinned);
  bool written = co_await x;
  written = co_await y && written;
  written = co_await width && written;
  written = co_await height && written;
  written = co_await displayId && written;
  written = co_await pinned && written;
  if (!written) throw StateError(QStringLiteral("preferenceWriteFailed:") + key(kind, "*"));
}

}  // namespace app
