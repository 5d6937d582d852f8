#include "app/core/history/json_fields.h"

#include <cmath>

namespace app {

std::optional<QString> jsonText(const common::Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw common::JsonTypeError(std::string(key), "string", common::jsonTypeName(*it));
  return QString::fromStdString(it->get<std::string>());
}

std::optional<std::int64_t> truncatedNumber(const common::Json& value, std::string_view label) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw common::JsonTypeError(std::string(label), "int64", "integer out of range");
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
      throw common::JsonTypeError(std::string(label), "int64", "number out of range");
    }
    return static_cast<std::int64_t>(d);
  }
  throw common::JsonTypeError(std::string(label), "number", common::jsonTypeName(value));
}

std::optional<std::int64_t> jsonTruncated(const common::Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return truncatedNumber(*it, key);
}

common::Json jsonOrNull(const std::optional<QString>& text) {
  return text ? common::Json(text->toStdString()) : common::Json(nullptr);
}

common::Json jsonOrNull(const std::optional<std::int64_t>& number) {
  return number ? common::Json(*number) : common::Json(nullptr);
}

}  // namespace app
