#include "app/core/ai/catalog/catalog_json.h"

#include <cmath>
#include <string>

namespace app {

QString catalogText(const common::Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>()).trimmed();
  if (value->is_number_integer() || value->is_boolean()) return QString::fromStdString(value->dump());
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 17);
  }
  return QString::fromStdString(value->dump()).trimmed();
}

std::optional<std::int64_t> catalogPositiveInt(const common::Json* value) {
  if (!value) return std::nullopt;
  std::optional<std::int64_t> parsed;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    parsed = value->get<std::int64_t>();
  } else if (value->is_number_float()) {
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    parsed = static_cast<std::int64_t>(std::trunc(d));
  } else if (value->is_string()) {
    bool ok = false;
    const qlonglong n = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) parsed = n;
  }
  if (!parsed || *parsed < 1) return std::nullopt;
  return parsed;
}

}  // namespace app
