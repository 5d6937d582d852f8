#include "app/features/chat/ai_composer_placement.h"

#include <algorithm>

namespace app {

namespace composer_placement {

namespace {

// std::clamp needs lo <= hi; a window smaller than the pop-up pins it to the edge.
int clampToEdges(int value, int high) { return std::clamp(value, kEdge, std::max(kEdge, high)); }

}  // namespace

QPoint addMenu(const QRect& button, const QSize& overlay) {
  return {clampToEdges(button.left() + button.width() / 2 - 76, overlay.width() - 160),
          clampToEdges(button.top() - 161, overlay.height() - 161)};
}

int modelMenuHeight(int rows) { return std::max(46, kRowHeight * rows + 12); }

int modelMenuLeft(const QRect& button, int overlayWidth) {
  return clampToEdges(button.left() + button.width() / 2 - kModelPanelWidth / 2, overlayWidth - 162);
}

int modelMenuTop(const QRect& button, int menuHeight, int overlayHeight) {
  return clampToEdges(button.top() - menuHeight - kEdge, overlayHeight - menuHeight - kEdge);
}

int modelSubmenuLeft(int menuLeft, int overlayWidth) {
  if (menuLeft + 312 <= overlayWidth - kEdge) return menuLeft + 158;
  return clampToEdges(menuLeft - 158, overlayWidth - 162);
}

int modelSubmenuTop(int providerIndex, int submenuHeight, int menuTop, int overlayHeight) {
  return clampToEdges(menuTop + 6 + kRowHeight * providerIndex, overlayHeight - submenuHeight - kEdge);
}

int selectMenuHeight(int entries, bool hasHeader, int overlayHeight) {
  return std::clamp((hasHeader ? 310 : 0) + kRowHeight * entries + 12, 42, std::max(42, overlayHeight - 16));
}

QPoint selectMenu(const QRect& button, int width, int height, bool opensBelow, const QSize& overlay) {
  const int left = clampToEdges(button.left() + button.width() / 2 - width / 2, overlay.width() - width - kEdge);
  const int top = opensBelow ? button.top() + button.height() + kEdge : button.top() - height - kEdge;
  return {left, clampToEdges(top, overlay.height() - height - kEdge)};
}

}  // namespace composer_placement

std::vector<std::optional<int>> attachmentImageNumbers(const std::vector<ToolInput>& attachments) {
  std::vector<std::optional<int>> numbers;
  int images = 0;
  for (const ToolInput& attachment : attachments)
    numbers.push_back(attachment.kind == ToolInputKind::text ? std::nullopt : std::optional<int>(++images));
  return numbers;
}

AiSendAction sendActionFor(const AiChatState& state) {
  if (!state.sending) return AiSendAction::send;
  if (state.mode != AiChatMode::work) return AiSendAction::stop;
  return state.taskRunStatus == AiTaskRunStatus::paused ? AiSendAction::resume : AiSendAction::pause;
}

QString sendActionTooltip(AiSendAction action) {
  switch (action) {
    case AiSendAction::send: return QStringLiteral("发送");
    case AiSendAction::stop: return QStringLiteral("停止生成");
    case AiSendAction::pause: return QStringLiteral("暂停任务");
    case AiSendAction::resume: return QStringLiteral("继续任务");
  }
  return {};
}

}  // namespace app
