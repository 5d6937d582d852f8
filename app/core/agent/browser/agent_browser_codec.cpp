#include "app/core/agent/browser/agent_browser_codec.h"

#include <QStringList>

#include <cmath>
#include <limits>

#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

// A page value's truthiness in JavaScript.
bool scriptTruthy(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      return number != 0 && !std::isnan(number);
    }
    case Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case Json::value_t::object:
    case Json::value_t::array:
      return true;
    default:
      return false;
  }
}

// What the page's String(value) gives.
QString scriptString(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
      return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
      const double number = value.get<double>();
      if (number == 0) return QStringLiteral("0");
      // Below 1e21 a whole number has no exponent in JavaScript.
      if (std::trunc(number) == number && std::abs(number) < 1e21) return QString::number(number, 'f', 0);
      return QString::fromStdString(common::writeJson(value));
    }
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::object:
      return QStringLiteral("[object Object]");
    case Json::value_t::array: {
      QStringList parts;
      for (const Json& element : value) parts << (element.is_null() ? QString() : scriptString(element));
      return parts.join(',');
    }
    default:
      return QStringLiteral("null");
  }
}

std::optional<QString> truthyText(const Json& value) {
  return scriptTruthy(value) ? std::optional(scriptString(value)) : std::nullopt;
}

// Number.isInteger; beyond int64 an index names no element either way.
std::optional<std::int64_t> integerIndex(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
  constexpr double kLimit = 9223372036854775807.0;
  if (number >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (number <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(number);
}

// A page number as the browser's JSON has it: whole numbers without a fraction.
Json scriptNumber(double number) {
  if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.2e18)
    return static_cast<std::int64_t>(number);
  return std::isfinite(number) ? Json(number) : Json();
}

}  // namespace

AiAgentBrowserTarget decodeBrowserTarget(const Json& target) {
  AiAgentBrowserTarget decoded;
  if (!target.is_object()) return decoded;
  decoded.agentId = truthyText(common::memberOrNull(target, "agentId"));
  decoded.selector = truthyText(common::memberOrNull(target, "selector"));
  decoded.index = integerIndex(common::memberOrNull(target, "index"));
  return decoded;
}

Json encodeBrowserTarget(const AiAgentBrowserTarget& target) {
  Json encoded = Json::object();
  if (target.agentId) encoded["agentId"] = target.agentId->toStdString();
  if (target.selector) encoded["selector"] = target.selector->toStdString();
  if (target.index) encoded["index"] = *target.index;
  return encoded;
}

Json encodeBrowserOutcome(const AiAgentBrowserNavigation& navigation) {
  Json encoded = Json::object();
  if (navigation.frameId) encoded["frameId"] = navigation.frameId->toStdString();
  if (navigation.loaderId) encoded["loaderId"] = navigation.loaderId->toStdString();
  if (navigation.errorText) encoded["errorText"] = navigation.errorText->toStdString();
  if (navigation.isDownload) encoded["isDownload"] = *navigation.isDownload;
  if (navigation.navigationWarning) encoded["navigationWarning"] = navigation.navigationWarning->toStdString();
  if (navigation.usedLocationFallback) encoded["navigationFallback"] = "location.href";
  return encoded;
}

Json encodeBrowserOutcome(const AiAgentBrowserPageState& page) {
  Json elements = Json::array();
  for (const AiAgentBrowserElement& element : page.elements) {
    elements.push_back(Json{{"agentId", element.agentId.toStdString()},
                            {"tag", element.tag.toStdString()},
                            {"type", textOrNull(element.type)},
                            {"text", element.text.toStdString()},
                            {"ariaLabel", textOrNull(element.ariaLabel)},
                            {"name", textOrNull(element.name)},
                            {"placeholder", textOrNull(element.placeholder)},
                            {"value", textOrNull(element.value)}});
  }
  return Json{{"url", page.url.toStdString()},
              {"title", page.title.toStdString()},
              {"text", page.text.toStdString()},
              {"elements", std::move(elements)}};
}

Json encodeBrowserOutcome(const AiAgentBrowserElementAction& action) {
  if (!action.found) return Json{{"ok", false}, {"error", "找不到网页元素"}};
  return Json{{"ok", true}, {"action", action.action.toStdString()}};
}

Json encodeBrowserOutcome(const AiAgentBrowserScrollPosition& position) {
  return Json{{"x", scriptNumber(position.x)},
              {"y", scriptNumber(position.y)},
              {"height", scriptNumber(position.height)},
              {"viewportHeight", scriptNumber(position.viewportHeight)}};
}

Json encodeBrowserOutcome(const AiAgentBrowserCapture& capture) {
  return Json{{"path", capture.path.toStdString()},
              {"width", capture.width},
              {"height", capture.height},
              {"fullPage", capture.fullPage}};
}

common::Json encodeSecretFieldNames(const QStringList& names) {
  common::Json list = common::Json::array();
  for (const QString& name : names) list.push_back(name.toStdString());
  return list;
}

}  // namespace app
