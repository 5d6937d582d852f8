#include "common/json_fields.h"

#include <cmath>
#include <string>

namespace common {
namespace {

// 2^63 is exactly representable; a truncated double at or beyond it does not fit an int64.
constexpr double kInt64Bound = 9223372036854775808.0;

std::optional<std::int64_t> fittingInteger(const Json& value) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return std::nullopt;
  return value.get<std::int64_t>();
}

std::optional<std::int64_t> truncated(double number) {
  const double whole = std::trunc(number);
  if (!std::isfinite(whole) || whole >= kInt64Bound || whole < -kInt64Bound) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

std::optional<std::int64_t> parsedInteger(QString text) {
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

const Json& none() {
  static const Json null;
  return null;
}

QString qtext(const Json& value) { return QString::fromStdString(value.get_ref<const std::string&>()); }

const Json& checkedMember(const Json& object, std::string_view key, const char* expected) {
  if (!object.is_object()) throw JsonTypeError(std::string(key), "object holding it", jsonTypeName(object));
  const auto it = object.find(key);
  if (it == object.end()) throw JsonTypeError(std::string(key), expected, "missing");
  return *it;
}

const Json* checkedOptionalMember(const Json& object, std::string_view key) {
  if (!object.is_object()) throw JsonTypeError(std::string(key), "object holding it", jsonTypeName(object));
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

const Json* memberOf(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json* givenMemberOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  return value && !value->is_null() ? value : nullptr;
}

const Json& memberOrNull(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  return value ? *value : none();
}

const Json& firstMemberOf(const Json& object, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys)
    if (const Json* value = memberOf(object, key)) return *value;
  return none();
}

const Json& firstGivenMemberOf(const Json& object, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys)
    if (const Json* value = givenMemberOf(object, key)) return *value;
  return none();
}

const Json* arrayOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  return value && value->is_array() ? value : nullptr;
}

const Json* objectOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  return value && value->is_object() ? value : nullptr;
}

JsonField fieldOf(const Json& object, std::string_view key) { return {key, memberOf(object, key)}; }

std::optional<QString> textOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return qtext(*value);
}

std::optional<QString> nonEmptyText(const Json& object, std::string_view key) {
  std::optional<QString> text = textOf(object, key);
  return text && !text->isEmpty() ? text : std::nullopt;
}

std::optional<QString> nonBlankText(const Json& object, std::string_view key) {
  std::optional<QString> text = textOf(object, key);
  return text && !text->trimmed().isEmpty() ? text : std::nullopt;
}

std::optional<QString> trimmedText(const Json& object, std::string_view key) {
  const std::optional<QString> text = textOf(object, key);
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString textOrJson(const Json& object, std::string_view key) {
  const Json* value = givenMemberOf(object, key);
  if (!value) return {};
  return value->is_string() ? qtext(*value) : QString::fromStdString(writeJson(*value));
}

std::vector<QString> textElements(const Json& object, std::string_view key) {
  std::vector<QString> texts;
  if (const Json* list = arrayOf(object, key)) {
    for (const Json& element : *list)
      if (element.is_string()) texts.push_back(qtext(element));
  }
  return texts;
}

std::optional<std::string> stringOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::string_view> stringViewOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

std::optional<bool> boolOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

bool isTrue(const Json& object, std::string_view key) { return boolOf(object, key).value_or(false); }

std::optional<double> numberOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<double> finiteNumberOf(const Json& object, std::string_view key) {
  const std::optional<double> number = numberOf(object, key);
  return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<std::int64_t> integerOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return fittingInteger(*value);
}

std::optional<std::int64_t> truncatedIntegerOf(const Json& object, std::string_view key) {
  const std::optional<double> number = numberOf(object, key);
  return number ? truncated(*number) : std::nullopt;
}

std::optional<std::int64_t> looseIntegerOf(const Json& object, std::string_view key) {
  const Json* value = memberOf(object, key);
  return value ? looseInteger(*value) : std::nullopt;
}

std::optional<std::int64_t> looseInteger(const Json& value) {
  if (value.is_number_integer()) return fittingInteger(value);
  if (value.is_number_float()) return truncated(value.get<double>());
  if (value.is_string()) return parsedInteger(qtext(value));
  return std::nullopt;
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
    if (!std::isfinite(d) || d >= kInt64Bound || d < -kInt64Bound) {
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

std::int64_t readInt64(const Json& object, std::string_view key) { return asInt64(checkedMember(object, key, "int64"), key); }
std::int32_t readInt32(const Json& object, std::string_view key) { return asInt32(checkedMember(object, key, "int32"), key); }
double readDouble(const Json& object, std::string_view key) { return asDouble(checkedMember(object, key, "number"), key); }
bool readBool(const Json& object, std::string_view key) { return asBool(checkedMember(object, key, "bool"), key); }
std::string readString(const Json& object, std::string_view key) { return asString(checkedMember(object, key, "string"), key); }
QString readText(const Json& object, std::string_view key) { return QString::fromStdString(readString(object, key)); }
const Json& readObject(const Json& object, std::string_view key) { return asObject(checkedMember(object, key, "object"), key); }
const Json& readArray(const Json& object, std::string_view key) { return asArray(checkedMember(object, key, "array"), key); }

std::optional<std::int64_t> readOptionalInt64(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  if (!value) return std::nullopt;
  return asInt64(*value, key);
}

std::optional<std::int32_t> readOptionalInt32(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  if (!value) return std::nullopt;
  return asInt32(*value, key);
}

std::optional<double> readOptionalDouble(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  if (!value) return std::nullopt;
  return asDouble(*value, key);
}

std::optional<bool> readOptionalBool(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  if (!value) return std::nullopt;
  return asBool(*value, key);
}

std::optional<std::string> readOptionalString(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  if (!value) return std::nullopt;
  return asString(*value, key);
}

const Json* readOptionalObject(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  return value ? &asObject(*value, key) : nullptr;
}

const Json* readOptionalArray(const Json& object, std::string_view key) {
  const Json* value = checkedOptionalMember(object, key);
  return value ? &asArray(*value, key) : nullptr;
}

Json jsonOrNull(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

Json jsonOrNull(const std::optional<std::int64_t>& number) {
  return number ? Json(*number) : Json(nullptr);
}

}  // namespace common
