#include "app/core/agent/tools/ai_agent_tool_arguments.h"

#include <cmath>
#include <limits>

namespace app {
namespace {

const common::Json* member(const common::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> parseInteger(QString text) {
  text = text.trimmed();
  bool negative = false;
  if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
    negative = text.startsWith(QLatin1Char('-'));
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
    base = 16;
    text.remove(0, 2);
  }
  if (text.isEmpty()) return std::nullopt;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool decimal = u >= '0' && u <= '9';
    const bool hex = decimal || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    if (!(base == 10 ? decimal : hex)) return std::nullopt;
  }
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok, base);
  if (!ok) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<QString> stringArgument(const common::Json& arguments, const char* key) {
  const common::Json* value = member(arguments, key);
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value->get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

std::optional<std::int64_t> intArgument(const common::Json& arguments, const char* key) {
  const common::Json* value = member(arguments, key);
  if (!value) return std::nullopt;
  if (value->is_number_integer()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value->is_number_float()) {
    const double d = std::trunc(value->get<double>());
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (value->is_string()) return parseInteger(QString::fromStdString(value->get<std::string>()));
  return std::nullopt;
}

bool flagArgument(const common::Json& arguments, const char* key) {
  const common::Json* value = member(arguments, key);
  return value && value->is_boolean() && value->get<bool>();
}

AiAgentToolResult invalidToolArguments(const AiAgentToolCall& call, QString message) {
  return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("invalidArguments"), std::move(message));
}

}  // namespace app
