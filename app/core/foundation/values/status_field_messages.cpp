#include "app/core/foundation/values/status_field_messages.h"

#include "common/json_fields.h"

namespace app {

void readStatusFields(const common::Json& payload, StatusFieldSlots fields) {
  for (const auto& [key, slot] : fields) {
    const common::Json* value = common::memberOf(payload, key);
    *slot = value ? *value : common::Json(common::Json::value_t::discarded);
  }
}

void writeStatusFields(common::Json& payload, StatusFields fields) {
  for (const auto& [key, field] : fields)
    if (!isAbsentStatusField(*field)) payload[key] = *field;
}

bool isAbsentStatusField(const common::Json& field) { return field.is_discarded(); }

std::optional<QString> statusTextOf(const common::Json& field) {
  if (!field.is_string()) return std::nullopt;
  return QString::fromStdString(field.get<std::string>());
}

std::optional<double> statusNumberOf(const common::Json& field) {
  if (!field.is_number()) return std::nullopt;
  return field.get<double>();
}

std::optional<bool> statusFlagOf(const common::Json& field) {
  if (!field.is_boolean()) return std::nullopt;
  return field.get<bool>();
}

}  // namespace app
