#include "app/core/agent/tools/ai_agent_tool.h"

#include <array>

namespace app {
namespace {

using common::Json;

struct CapabilityText {
  AiAgentCapability capability;
  const char* name;
  const char* label;
};

constexpr std::array<CapabilityText, 12> kCapabilities{{
    {AiAgentCapability::files, "files", "文件操作"},
    {AiAgentCapability::screenshot, "screenshot", "截图"},
    {AiAgentCapability::ocr, "ocr", "OCR 识别"},
    {AiAgentCapability::translation, "translation", "翻译"},
    {AiAgentCapability::annotation, "annotation", "批注和马赛克"},
    {AiAgentCapability::color, "color", "吸色与色卡"},
    {AiAgentCapability::history, "history", "历史查询"},
    {AiAgentCapability::batch, "batch", "批量处理"},
    {AiAgentCapability::documents, "documents", "文档生成"},
    {AiAgentCapability::browser, "browser", "浏览器自动化"},
    {AiAgentCapability::windows, "windows", "窗口操作"},
    {AiAgentCapability::shell, "shell", "脚本操作"},
}};

}  // namespace

QString aiAgentCapabilityName(AiAgentCapability capability) {
  return QString::fromLatin1(kCapabilities[static_cast<std::size_t>(capability)].name);
}

QString aiAgentCapabilityLabel(AiAgentCapability capability) {
  return QString::fromUtf8(kCapabilities[static_cast<std::size_t>(capability)].label);
}

std::optional<AiAgentCapability> aiAgentCapabilityFromName(const QString& name) {
  for (const auto& entry : kCapabilities)
    if (name == QLatin1String(entry.name)) return entry.capability;
  return std::nullopt;
}

}  // namespace app
