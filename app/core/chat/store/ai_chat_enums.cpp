#include "app/core/chat/store/ai_chat_enums.h"

#include <array>
#include <utility>

namespace app {
namespace {

template <class Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

constexpr NameTable<AiChatMode, 2> kModes{{{AiChatMode::question, "question"}, {AiChatMode::work, "work"}}};
constexpr NameTable<ThinkingLevel, 3> kThinking{
    {{ThinkingLevel::quick, "quick"}, {ThinkingLevel::balanced, "balanced"}, {ThinkingLevel::deep, "deep"}}};
constexpr NameTable<ContextMode, 3> kContext{{{ContextMode::automatic, "automatic"},
                                              {ContextMode::recent12Turns, "recent12Turns"},
                                              {ContextMode::currentOnly, "currentOnly"}}};
constexpr NameTable<PermissionMode, 3> kPermission{
    {{PermissionMode::ask, "ask"}, {PermissionMode::smart, "smart"}, {PermissionMode::always, "always"}}};
constexpr NameTable<AiAttachmentSendMode, 3> kAttachment{{{AiAttachmentSendMode::automatic, "automatic"},
                                                         {AiAttachmentSendMode::image, "image"},
                                                         {AiAttachmentSendMode::ocrText, "ocrText"}}};
constexpr NameTable<ChatMessageStatus, 5> kStatus{{{ChatMessageStatus::draft, "draft"},
                                                   {ChatMessageStatus::sending, "sending"},
                                                   {ChatMessageStatus::complete, "complete"},
                                                   {ChatMessageStatus::failed, "failed"},
                                                   {ChatMessageStatus::cancelled, "cancelled"}}};
constexpr NameTable<ChatMessageKind, 2> kKind{
    {{ChatMessageKind::message, "message"}, {ChatMessageKind::contextNotice, "contextNotice"}}};
constexpr NameTable<AiTaskStepStatus, 4> kStepStatus{{{AiTaskStepStatus::pending, "pending"},
                                                      {AiTaskStepStatus::active, "active"},
                                                      {AiTaskStepStatus::complete, "complete"},
                                                      {AiTaskStepStatus::failed, "failed"}}};
constexpr NameTable<AiTaskRunStatus, 3> kRunStatus{
    {{AiTaskRunStatus::idle, "idle"}, {AiTaskRunStatus::running, "running"}, {AiTaskRunStatus::paused, "paused"}}};
constexpr NameTable<AiCaptureIntent, 2> kIntent{
    {{AiCaptureIntent::ocr, "ocr"}, {AiCaptureIntent::attachment, "attachment"}}};

template <class Enum, std::size_t N>
QString nameIn(const NameTable<Enum, N>& table, Enum value) {
  for (const auto& [entry, name] : table) {
    if (entry == value) return QString::fromLatin1(name);
  }
  return {};
}

template <class Enum, std::size_t N>
std::optional<Enum> valueIn(const NameTable<Enum, N>& table, const QString& name) {
  for (const auto& [entry, entryName] : table) {
    if (name == QLatin1String(entryName)) return entry;
  }
  return std::nullopt;
}

}  // namespace

QString chatEnumName(AiChatMode value) { return nameIn(kModes, value); }
QString chatEnumName(ThinkingLevel value) { return nameIn(kThinking, value); }
QString chatEnumName(ContextMode value) { return nameIn(kContext, value); }
QString chatEnumName(PermissionMode value) { return nameIn(kPermission, value); }
QString chatEnumName(AiAttachmentSendMode value) { return nameIn(kAttachment, value); }
QString chatEnumName(ChatMessageStatus value) { return nameIn(kStatus, value); }
QString chatEnumName(ChatMessageKind value) { return nameIn(kKind, value); }
QString chatEnumName(AiTaskStepStatus value) { return nameIn(kStepStatus, value); }
QString chatEnumName(AiTaskRunStatus value) { return nameIn(kRunStatus, value); }
QString chatEnumName(AiCaptureIntent value) { return nameIn(kIntent, value); }

template <>
std::optional<AiChatMode> chatEnumFromName(const QString& name) { return valueIn(kModes, name); }
template <>
std::optional<ThinkingLevel> chatEnumFromName(const QString& name) { return valueIn(kThinking, name); }
template <>
std::optional<ContextMode> chatEnumFromName(const QString& name) { return valueIn(kContext, name); }
template <>
std::optional<PermissionMode> chatEnumFromName(const QString& name) { return valueIn(kPermission, name); }
template <>
std::optional<AiAttachmentSendMode> chatEnumFromName(const QString& name) { return valueIn(kAttachment, name); }
template <>
std::optional<ChatMessageStatus> chatEnumFromName(const QString& name) { return valueIn(kStatus, name); }
template <>
std::optional<ChatMessageKind> chatEnumFromName(const QString& name) { return valueIn(kKind, name); }
template <>
std::optional<AiTaskStepStatus> chatEnumFromName(const QString& name) { return valueIn(kStepStatus, name); }
template <>
std::optional<AiTaskRunStatus> chatEnumFromName(const QString& name) { return valueIn(kRunStatus, name); }
template <>
std::optional<AiCaptureIntent> chatEnumFromName(const QString& name) { return valueIn(kIntent, name); }

}  // namespace app
