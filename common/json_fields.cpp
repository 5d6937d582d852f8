#include "common/json_fields.h"

#include <cmath>
#include <string>

namespace common {
namespace {

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(std::string(key));
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

std::optional<QString> textOf(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<bool> boolOf(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<QString> jsonText(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw JsonTypeError(std::string(key), "string", jsonTypeName(*it));
  return QString::fromStdString(it->get<std::string>());
}

std::optional<std::int64_t> truncatedNumber(const Json& value, std::string_view label) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      throw JsonTypeError(std::string(label), "int64", "integer out of range");
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
      throw JsonTypeError(std::string(label), "int64", "number out of range");
    }
    return static_cast<std::int64_t>(d);
  }
  throw JsonTypeError(std::string(label), "number", jsonTypeName(value));
}

std::optional<std::int64_t> jsonTruncated(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return truncatedNumber(*it, key);
}

Json jsonOrNull(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

Json jsonOrNull(const std::optional<std::int64_t>& number) {
  return number ? Json(*number) : Json(nullptr);
}

}  // namespace common
