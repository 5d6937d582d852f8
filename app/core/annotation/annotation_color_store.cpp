#include "app/core/annotation/annotation_color_store.h"

#include "app/core/annotation/mark_codec.h"
#include "app/core/annotation/preference_array_store.h"

#include "platform/plugins/preferences/preference_store.h"

namespace app {

namespace AnnotationColorPalette {

const QList<QRgb>& colors() {
  static const QList<QRgb> palette = {0xFF60A5FA, 0xFF79C69A, 0xFFFF806D, 0xFFF59E0B, 0xFFFFFFFF, 0xFF8B5CF6,
                                      0xFFEC4899, 0xFF14B8A6, 0xFF06B6D4, 0xFFEF4444, 0xFF64748B, 0xFF111827};
  return palette;
}

bool isDefault(QRgb color) { return colors().contains(color); }

QList<QRgb> customOnly(const QList<QRgb>& input) {
  QList<QRgb> result;
  for (QRgb c : input) {
    if (!isDefault(c) && !result.contains(c)) result.append(c);
  }
  return result;
}

}  // namespace AnnotationColorPalette

namespace AnnotationColorStore {

namespace {

QList<QRgb> take(const QList<QRgb>& candidates) {
  QList<QRgb> result;
  for (QRgb c : candidates) {
    if (AnnotationColorPalette::isDefault(c) || result.contains(c)) continue;
    result.append(c);
    if (result.size() == kMaximum) break;
  }
  return result;
}

}  // namespace

QList<QRgb> normalize(const common::Json& values) {
  QList<QRgb> candidates;
  if (!values.is_array()) return candidates;
  for (const auto& value : values) {
    if (auto c = colorFromJsonNumber(value)) candidates.append(*c);
  }
  return take(candidates);
}

QList<QRgb> normalize(const QList<QRgb>& colours) { return take(colours); }

QList<QRgb> load(const platform::PreferenceStore& prefs) {
  const auto array = storedArray(prefs, QString::fromLatin1(kKey));
  return array ? normalize(*array) : QList<QRgb>{};
}

QFuture<bool> save(platform::PreferenceStore& prefs, const QList<QRgb>& colours, const QList<QRgb>& known) {
  prefs.reload();  // see what other windows wrote since this engine read the file
  QList<QRgb> merged = colours;
  for (QRgb stored : load(prefs)) {
    if (!known.contains(stored) && !merged.contains(stored)) merged.append(stored);
  }
  common::Json array = common::Json::array();
  for (QRgb c : normalize(merged)) array.push_back(std::uint32_t(c));
  return prefs.setString(QString::fromLatin1(kKey), QString::fromStdString(array.dump()));
}

QList<QRgb> add(const QList<QRgb>& colours, QRgb colour) {
  QList<QRgb> list = normalize(colours);
  if (AnnotationColorPalette::isDefault(colour) || list.contains(colour) || list.size() >= kMaximum) return list;
  list.append(colour);
  return list;
}

QList<QRgb> remove(const QList<QRgb>& colours, QRgb colour) {
  QList<QRgb> list = colours;
  list.removeAll(colour);
  return normalize(list);
}

bool contains(const QList<QRgb>& colours, QRgb colour) { return colours.contains(colour); }

}  // namespace AnnotationColorStore
}  // namespace app
