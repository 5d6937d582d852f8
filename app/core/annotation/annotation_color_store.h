#pragma once

#include "common/json.h"

#include <QFuture>
#include <QList>
#include <QRgb>

namespace platform {
class PreferenceStore;
}

namespace app {

namespace AnnotationColorPalette {
const QList<QRgb>& colors();  // the twelve defaults, in display order
bool isDefault(QRgb color);
QList<QRgb> customOnly(const QList<QRgb>& colors);  // non-defaults, without duplicates
}  // namespace AnnotationColorPalette

// The user's own annotation colours under "annotation.customColors": at most 20, no defaults.
namespace AnnotationColorStore {
inline constexpr auto kKey = "annotation.customColors";
inline constexpr int kMaximum = 20;

QList<QRgb> load(const platform::PreferenceStore& prefs);
// Writes `colours` merged with what another window stored meanwhile: a stored colour this
// window never knew (not in `known`, the list it loaded or last saved) is kept after ours, so
// concurrent additions survive while our removals stick.
QFuture<bool> save(platform::PreferenceStore& prefs, const QList<QRgb>& colours, const QList<QRgb>& known);
QList<QRgb> normalize(const common::Json& values);
QList<QRgb> normalize(const QList<QRgb>& colours);
QList<QRgb> add(const QList<QRgb>& colours, QRgb colour);
QList<QRgb> remove(const QList<QRgb>& colours, QRgb colour);
bool contains(const QList<QRgb>& colours, QRgb colour);
}  // namespace AnnotationColorStore

}  // namespace app
