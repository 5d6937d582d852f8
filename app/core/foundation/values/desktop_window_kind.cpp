#include "app/core/foundation/values/desktop_window_kind.h"

namespace app {

QString desktopWindowKindName(DesktopWindowKind kind) {
  switch (kind) {
    case DesktopWindowKind::colorPalette: return QStringLiteral("colorPalette");
    case DesktopWindowKind::ocr: return QStringLiteral("ocr");
    case DesktopWindowKind::translation: return QStringLiteral("translation");
    case DesktopWindowKind::aiChat: return QStringLiteral("aiChat");
    case DesktopWindowKind::annotationEditor: return QStringLiteral("annotationEditor");
    case DesktopWindowKind::history: return QStringLiteral("history");
  }
  return {};
}

std::optional<DesktopWindowKind> desktopWindowKindFromName(const QString& name) {
  for (DesktopWindowKind kind : kDesktopWindowKinds) {
    if (desktopWindowKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

QString desktopWindowKindDiagnostic(DesktopWindowKind kind) {
  return QStringLiteral("DesktopWindowKind.") + desktopWindowKindName(kind);
}

}  // namespace app
