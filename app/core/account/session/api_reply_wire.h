#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "common/json.h"
#include "common/json_fields.h"

// Checked readers of a service reply's data; every failure is a contract ApiException whose
// message names the endpoint path and the field. A field absent or null counts as absent.
namespace app::account {

// The envelope's data as an object; "{path} 返回 data 不是对象" otherwise.
common::Json requireDataMap(const common::Json& envelope, const QString& path);
// Trimmed, not empty.
QString requireString(const common::JsonField& field, const QString& path);
// Trimmed; empty when absent or null.
QString optionalString(const common::JsonField& field, const QString& path);
// Truncated towards zero; 0 when absent or null.
std::int64_t optionalInt(const common::JsonField& field, const QString& path);
// None when absent or null.
std::optional<bool> optionalBool(const common::JsonField& field, const QString& path);

// A JSON value as the text a message shows: a text as it is, anything else as compact JSON.
QString jsonValueText(const common::Json& value);

}  // namespace app::account
