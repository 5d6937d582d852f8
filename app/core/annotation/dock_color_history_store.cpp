#include "app/core/annotation/dock_color_history_store.h"

#include "app/core/annotation/preference_array_store.h"
#include "app/core/annotation/color_sample_codec.h"

#include "platform/plugins/preferences/preference_store.h"

#include <QSet>

namespace app::DockColorHistoryStore {

QList<ColorSample> decode(const common::Json& list) {
  QList<ColorSample> samples;
  if (!list.is_array()) return samples;
  for (const auto& entry : list) {
    if (!entry.is_object()) continue;
    try {
      samples.append(colorSampleFromJson(entry));
    } catch (const ColorSampleFormatError&) {
      // A damaged sample is left out; the others still load.
    }
  }
  return samples;
}

QList<ColorSample> load(const platform::PreferenceStore& prefs) {
  const auto array = storedArray(prefs, QString::fromLatin1(kKey));
  return array ? decode(*array) : QList<ColorSample>{};
}

QFuture<bool> save(platform::PreferenceStore& prefs, const QList<ColorSample>& samples) {
  common::Json array = common::Json::array();
  for (const auto& s : samples) array.push_back(colorSampleJson(s));
  return prefs.setString(QString::fromLatin1(kKey), QString::fromStdString(array.dump()));
}

QList<ColorSample> newestFirst(const QList<ColorSample>& samples) {
  QList<ColorSample> result;
  QSet<QRgb> seen;
  for (auto it = samples.crbegin(); it != samples.crend(); ++it) {
    if (seen.contains(it->argb)) continue;
    seen.insert(it->argb);
    result.append(*it);
  }
  return result;
}

}  // namespace app::DockColorHistoryStore
