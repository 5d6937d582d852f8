#pragma once

#include <QString>

#include <array>
#include <optional>

namespace app {

// The tool kinds, in their fixed order; written everywhere by their exact names.
enum class DesktopWindowKind { colorPalette, ocr, translation, aiChat, annotationEditor, history };

inline constexpr std::array<DesktopWindowKind, 6> kDesktopWindowKinds = {
    DesktopWindowKind::colorPalette, DesktopWindowKind::ocr, DesktopWindowKind::translation,
    DesktopWindowKind::aiChat, DesktopWindowKind::annotationEditor, DesktopWindowKind::history};

QString desktopWindowKindName(DesktopWindowKind kind);
// Exact, case-sensitive lookup over the six names.
std::optional<DesktopWindowKind> desktopWindowKindFromName(const QString& name);
// "DesktopWindowKind." followed by the name.
QString desktopWindowKindDiagnostic(DesktopWindowKind kind);

}  // namespace app
