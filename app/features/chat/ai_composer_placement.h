#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

#include "app/core/chat/store/ai_chat_state.h"

namespace app {

// Where the composer's pop-ups go, in window-overlay coordinates: each stays 8 from every edge.
namespace composer_placement {

inline constexpr int kEdge = 8;
inline constexpr int kRowHeight = 34;
inline constexpr int kModelPanelWidth = 154;

// The add menu (152 wide, about 153 high) above its button.
QPoint addMenu(const QRect& button, const QSize& overlay);

int modelMenuHeight(int rows);
int modelMenuLeft(const QRect& button, int overlayWidth);
int modelMenuTop(const QRect& button, int menuHeight, int overlayHeight);
// Right of the provider panel, 4 apart, when it fits; else on its left.
int modelSubmenuLeft(int menuLeft, int overlayWidth);
int modelSubmenuTop(int providerIndex, int submenuHeight, int menuTop, int overlayHeight);

int selectMenuHeight(int entries, bool hasHeader, int overlayHeight);
QPoint selectMenu(const QRect& button, int width, int height, bool opensBelow, const QSize& overlay);

}  // namespace composer_placement

// Image attachments are numbered 1, 2, … in strip order; text files get no number.
std::vector<std::optional<int>> attachmentImageNumbers(const std::vector<ToolInput>& attachments);

// What the send button does in a state, and its tooltip.
enum class AiSendAction { send, stop, pause, resume };
AiSendAction sendActionFor(const AiChatState& state);
QString sendActionTooltip(AiSendAction action);

}  // namespace app
