#include "app/features/chat/ai_composer_select_menus.h"

#include <array>
#include <utility>

#include "app/core/chat/session/ai_chat_controller.h"
#include "app/features/chat/chat_controls.h"

namespace app {

namespace {

constexpr int kMenuWidth = 106;

template <class T, std::size_t N>
std::vector<ChatSelectEntry> entriesOf(const std::array<std::pair<T, const char16_t*>, N>& table) {
  std::vector<ChatSelectEntry> entries;
  for (const auto& [value, label] : table) entries.push_back({chatEnumName(value), QString::fromUtf16(label)});
  return entries;
}

template <class T, std::size_t N>
QString labelOf(const std::array<std::pair<T, const char16_t*>, N>& table, T value) {
  for (const auto& [candidate, label] : table)
    if (candidate == value) return QString::fromUtf16(label);
  return {};
}

template <class T, std::size_t N>
std::optional<T> valueOf(const std::array<std::pair<T, const char16_t*>, N>& table, const QString& name) {
  for (const auto& [candidate, label] : table)
    if (chatEnumName(candidate) == name) return candidate;
  return std::nullopt;
}

constexpr std::array<std::pair<PermissionMode, const char16_t*>, 3> kPermissions{{
    {PermissionMode::ask, u"主动询问"}, {PermissionMode::smart, u"智能授权"}, {PermissionMode::always, u"完全访问"}}};
constexpr std::array<std::pair<ThinkingLevel, const char16_t*>, 3> kThinking{{
    {ThinkingLevel::quick, u"快速"}, {ThinkingLevel::balanced, u"平衡"}, {ThinkingLevel::deep, u"深思"}}};
constexpr std::array<std::pair<AiAttachmentSendMode, const char16_t*>, 3> kSendModes{{
    {AiAttachmentSendMode::automatic, u"自动"}, {AiAttachmentSendMode::image, u"图片"}, {AiAttachmentSendMode::ocrText, u"OCR 文本"}}};

}  // namespace

AiPermissionMenu::AiPermissionMenu(AiChatController& controller, QWidget* parent)
    : ChatSelectMenu(QStringLiteral("授权范围"), kMenuWidth, false, ChatIcons::shield(), parent) {
  setObjectName(QStringLiteral("ai-permission-menu"));
  onSelected = [&controller](const QString& name) {
    if (const auto mode = valueOf(kPermissions, name)) controller.setPermissionMode(*mode);
  };
}

void AiPermissionMenu::setState(const AiChatState& state) {
  setEntries(entriesOf(kPermissions), chatEnumName(state.permissionMode));
  setLabel(labelOf(kPermissions, state.permissionMode));
}

AiThinkingMenu::AiThinkingMenu(AiChatController& controller, QWidget* parent)
    : ChatSelectMenu(QStringLiteral("思考强度"), kMenuWidth, false, {}, parent) {
  setObjectName(QStringLiteral("ai-thinking-menu"));
  onSelected = [&controller](const QString& name) {
    if (const auto level = valueOf(kThinking, name)) controller.setThinkingLevel(*level);
  };
}

void AiThinkingMenu::setState(const AiChatState& state) {
  setEntries(entriesOf(kThinking), chatEnumName(state.thinkingLevel));
  setLabel(labelOf(kThinking, state.thinkingLevel));
}

AiAttachmentModeMenu::AiAttachmentModeMenu(AiChatController& controller, QWidget* parent)
    : ChatSelectMenu(QStringLiteral("截图发送方式"), kMenuWidth, true, {}, parent) {
  setObjectName(QStringLiteral("ai-attachment-mode-menu"));
  onSelected = [&controller](const QString& name) {
    if (const auto mode = valueOf(kSendModes, name)) controller.setAttachmentMode(*mode);
  };
}

void AiAttachmentModeMenu::setState(const AiChatState& state) {
  setEntries(entriesOf(kSendModes), chatEnumName(state.attachmentMode));
  setLabel(QStringLiteral("截图：") + labelOf(kSendModes, state.attachmentMode));
}

}  // namespace app
