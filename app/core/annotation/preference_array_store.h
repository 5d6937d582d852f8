#pragma once

#include "common/json.h"

#include <QString>

#include <optional>

namespace platform {
class PreferenceStore;
}

namespace app {

// The JSON array stored as text under `key`; none when the key is missing, the text empty,
// not JSON, not an array, or stored as another kind of value.
std::optional<common::Json> storedArray(const platform::PreferenceStore& prefs, const QString& key);

}  // namespace app
