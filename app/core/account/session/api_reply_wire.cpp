#include "app/core/account/session/api_reply_wire.h"

#include <cmath>

#include "app/core/account/session/api_exception.h"

namespace app::account {
namespace {

ApiException wrongType(const common::JsonField& field, const QString& path) {
  return contractFailure(path + QStringLiteral(" 字段 ") + field.keyText() + QStringLiteral(" 类型无效"));
}

}  // namespace

common::Json requireDataMap(const common::Json& envelope, const QString& path) {
  const common::Json* data = common::givenMemberOf(envelope, "data");
  if (!data || !data->is_object()) throw contractFailure(path + QStringLiteral(" 返回 data 不是对象"));
  return *data;
}

QString requireString(const common::JsonField& field, const QString& path) {
  const common::Json* value = field.given();
  const QString text = value && value->is_string() ? QString::fromStdString(value->get<std::string>()).trimmed() : QString();
  if (text.isEmpty()) throw contractFailure(path + QStringLiteral(" 缺少有效字段 ") + field.keyText());
  return text;
}

QString optionalString(const common::JsonField& field, const QString& path) {
  const common::Json* value = field.given();
  if (!value) return QString();
  if (!value->is_string()) throw wrongType(field, path);
  return QString::fromStdString(value->get<std::string>()).trimmed();
}

std::int64_t optionalInt(const common::JsonField& field, const QString& path) {
  const common::Json* value = field.given();
  if (!value) return 0;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number()) {
    const double whole = std::trunc(value->get<double>());
    if (std::isfinite(whole) && whole < 9223372036854775808.0 && whole >= -9223372036854775808.0)
      return static_cast<std::int64_t>(whole);
  }
  throw wrongType(field, path);
}

std::optional<bool> optionalBool(const common::JsonField& field, const QString& path) {
  const common::Json* value = field.given();
  if (!value) return std::nullopt;
  if (!value->is_boolean()) throw wrongType(field, path);
  return value->get<bool>();
}

QString jsonValueText(const common::Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  try {
    return QString::fromStdString(common::writeJson(value));
  } catch (const common::JsonWriteError&) {
    return QString();
  }
}

}  // namespace app::account
