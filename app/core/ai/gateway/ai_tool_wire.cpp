#include "app/core/ai/gateway/ai_tool_wire.h"

#include "common/expected.h"
#include "common/json_fields.h"

namespace app {
namespace {

using common::Json;

// A value's text form for ids and names: text as it is, a number as its decimal text.
QString textForm(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (value->is_number_integer()) return QString::number(value->get<std::int64_t>());
  if (value->is_number_unsigned()) return QString::number(value->get<std::uint64_t>());
  return QString::fromStdString(value->dump());
}

Json argumentsOf(const Json* value) {
  if (!value) return Json::object();
  if (value->is_object()) return *value;
  if (value->is_string()) {
    // Blank text does not parse either: no converted copy is needed to tell it apart.
    const std::string& text = value->get_ref<const std::string&>();
    auto parsed = common::parseJsonOrError(text);
    if (parsed && parsed->is_object()) return std::move(*parsed);
    if (!parsed && parsed.error().code == QLatin1String("jsonTooDeep"))
      throw AiToolArgumentsTooDeep("tool arguments: " + parsed.error().message.toStdString());
  }
  return Json::object();
}

}  // namespace

QString aiAgentToolWireName(const QString& name) {
  QString wire = name;
  for (QChar& c : wire) {
    const char16_t u = c.unicode();
    const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    if (!kept) c = QLatin1Char('_');
  }
  return wire;
}

Json AiToolWireDefinition::toJson() const {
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
  return fromParts(common::memberOf(value, "id"), common::memberOf(value, "name"), common::memberOf(value, "arguments"));
}

AiAgentToolCall AiAgentToolCall::fromParts(const Json* id, const Json* name, const Json* arguments) {
  AiAgentToolCall call;
  call.id = textForm(id).trimmed();
  call.name = textForm(name).trimmed();
  call.arguments = argumentsOf(arguments);
  return call;
}

}  // namespace app
