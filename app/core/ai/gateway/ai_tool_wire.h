#pragma once

#include <QString>


#include "common/coded_failure.h"
#include "common/json.h"

namespace app {

// The name a tool travels under: every character outside A-Z, a-z, 0-9, "_" and "-" becomes "_".
QString aiAgentToolWireName(const QString& name);

// A tool as a provider is told of it.
struct AiToolWireDefinition {
  QString name;  // dotted, e.g. "file.read"
  QString description;
  common::Json parameters = common::Json::object();  // JSON Schema of the arguments

  // The chat-completions tool shape, under the wire name.
  common::Json toJson() const;
};

// Tool arguments nested deeper than the JSON reader follows: refused, never read as no arguments.
class AiToolArgumentsTooDeep : public common::CodedFailure {
 public:
  explicit AiToolArgumentsTooDeep(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AI_TOOL_ARGUMENTS_TOO_DEEP"), text) {}
};

// One call the model asked for.
struct AiAgentToolCall {
  QString id;
  QString name;
  common::Json arguments = common::Json::object();

  common::Json toJson() const;
  // Unreadable arguments give an empty object, arguments nested too deep throw AiToolArgumentsTooDeep;
  // id and name are read as text and trimmed.
  static AiAgentToolCall fromJson(const common::Json& value);
  // The same from the three members where a reply holds them (any may be absent): arguments of
  // tens of megabytes are read where they lie, parsed once, never copied on the way.
  static AiAgentToolCall fromParts(const common::Json* id, const common::Json* name, const common::Json* arguments);

  bool operator==(const AiAgentToolCall&) const = default;
};

}  // namespace app
