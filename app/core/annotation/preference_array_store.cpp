#include "app/core/annotation/preference_array_store.h"

#include "platform/plugins/preferences/preference_store.h"

namespace app {

std::optional<common::Json> storedArray(const platform::PreferenceStore& prefs, const QString& key) {
  const std::optional<QString> text = prefs.getString(key);
  if (!text || text->isEmpty()) return std::nullopt;
  auto value = common::parseJson(text->toStdString());
  if (!value || !value->is_array()) return std::nullopt;
  return value;
}

}  // namespace app
