#include "app/core/agent_tools/ai_agent_tool.h"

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
    {AiAgentCapability::windows, "windows", "Windows 操作"},
    {AiAgentCapability::shell, "shell", "脚本操作"},
}};

// A value's text form for ids and names: text as it is, a number as its decimal text.
QString textForm(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (value->is_number_integer()) return QString::number(value->get<std::int64_t>());
  if (value->is_number_unsigned()) return QString::number(value->get<std::uint64_t>());
  return QString::fromStdString(value->dump());
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Json argumentsOf(const Json* value) {
  if (!value) return Json::object();
  if (value->is_object()) return *value;
  if (value->is_string()) {
    const std::string text = value->get<std::string>();
    if (QString::fromStdString(text).trimmed().isEmpty()) return Json::object();
    auto parsed = common::parseJson(text);
    if (parsed && parsed->is_object()) return std::move(*parsed);
  }
  return Json::object();
}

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

QString aiAgentToolWireName(const QString& name) {
  QString wire = name;
  for (QChar& c : wire) {
    const char16_t u = c.unicode();
    const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    if (!kept) c = QLatin1Char('_');
  }
  return wire;
}

Json AiAgentToolDefinition::toJson() const {
  Json function = Json::object();
  function["name"] = aiAgentToolWireName(name).toStdString();
  function["description"] = description.toStdString();
  function["parameters"] = parameters;
  Json tool = Json::object();
  tool["type"] = "function";
  tool["function"] = std::move(function);
  return tool;
}

Json AiAgentToolCall::toJson() const {
  Json value = Json::object();
  value["id"] = id.toStdString();
  value["name"] = name.toStdString();
  value["arguments"] = arguments;
  return value;
}

AiAgentToolCall AiAgentToolCall::fromJson(const Json& value) {
  AiAgentToolCall call;
  call.id = textForm(member(value, "id")).trimmed();
  call.name = textForm(member(value, "name")).trimmed();
  call.arguments = argumentsOf(member(value, "arguments"));
  return call;
}

}  // namespace app
