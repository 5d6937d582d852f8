#pragma once

#include <QString>

#include <optional>

namespace app {

enum class AiChatMode { question, work };
enum class ThinkingLevel { quick, balanced, deep };
enum class ContextMode { automatic, recent12Turns, currentOnly };
enum class PermissionMode { ask, smart, always };
enum class AiAttachmentSendMode { automatic, image, ocrText };
enum class ChatMessageStatus { draft, sending, complete, failed, cancelled };
enum class ChatMessageKind { message, contextNotice };
enum class AiTaskStepStatus { pending, active, complete, failed };
enum class AiTaskRunStatus { idle, running, paused };
enum class AiCaptureIntent { ocr, attachment };

// Every enumeration is stored and sent by its value's name, never by its position.
QString chatEnumName(AiChatMode value);
QString chatEnumName(ThinkingLevel value);
QString chatEnumName(ContextMode value);
QString chatEnumName(PermissionMode value);
QString chatEnumName(AiAttachmentSendMode value);
QString chatEnumName(ChatMessageStatus value);
QString chatEnumName(ChatMessageKind value);
QString chatEnumName(AiTaskStepStatus value);
QString chatEnumName(AiTaskRunStatus value);
QString chatEnumName(AiCaptureIntent value);

// The value with this exact name, or none; defined for every enumeration above.
template <class Enum>
std::optional<Enum> chatEnumFromName(const QString& name);
template <>
std::optional<AiChatMode> chatEnumFromName(const QString& name);
template <>
std::optional<ThinkingLevel> chatEnumFromName(const QString& name);
template <>
std::optional<ContextMode> chatEnumFromName(const QString& name);
template <>
std::optional<PermissionMode> chatEnumFromName(const QString& name);
template <>
std::optional<AiAttachmentSendMode> chatEnumFromName(const QString& name);
template <>
std::optional<ChatMessageStatus> chatEnumFromName(const QString& name);
template <>
std::optional<ChatMessageKind> chatEnumFromName(const QString& name);
template <>
std::optional<AiTaskStepStatus> chatEnumFromName(const QString& name);
template <>
std::optional<AiTaskRunStatus> chatEnumFromName(const QString& name);
template <>
std::optional<AiCaptureIntent> chatEnumFromName(const QString& name);

// The value with this name, or `fallback` for a missing or unknown name.
template <class Enum>
Enum chatEnumOr(const std::optional<QString>& name, Enum fallback) {
  if (!name) return fallback;
  return chatEnumFromName<Enum>(*name).value_or(fallback);
}

}  // namespace app
