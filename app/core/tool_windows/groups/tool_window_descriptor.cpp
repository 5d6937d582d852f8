#include "app/core/tool_windows/groups/tool_window_descriptor.h"

#include <array>

namespace app {

const ToolWindowDescriptor& ToolWindowDescriptor::of(DesktopWindowKind kind) {
  static const std::array<ToolWindowDescriptor, 6> table = {{
      {DesktopWindowKind::colorPalette, QStringLiteral("吸色"), {560, 206}, {550, 380}, {1000, 900}},
      {DesktopWindowKind::ocr, QStringLiteral("OCR"), {330, 108}, {550, 380}, {1200, 900}},
      {DesktopWindowKind::translation, QStringLiteral("翻译"), {330, 140}, {550, 380}, {1200, 900}},
      {DesktopWindowKind::aiChat, QStringLiteral("AI 问答"), {760, 720}, {550, 380}, {1200, 1000}},
      {DesktopWindowKind::annotationEditor, QStringLiteral("标注编辑"), {1100, 760}, {550, 380}, {1600, 1000}},
      {DesktopWindowKind::history, QStringLiteral("历史记录"), {1180, 760}, {550, 380}, {1600, 1000}},
  }};
  return table[static_cast<std::size_t>(kind)];
}

}  // namespace app
