#include "app/core/annotation/store_text.h"

#include "platform/plugins/preferences/preference_store.h"

namespace app {

std::optional<common::Json> storedArray(const platform::PreferenceStore& prefs, const QString& key) {
  const std::optional<QString> text = prefs.getString(key);
  if (!text || text->isEmpty()) return std::nullopt;
  const QByteArray bytes = text->toUtf8();
  auto value = common::Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  return value;
}

}  // namespace app
