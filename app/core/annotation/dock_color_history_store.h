#pragma once

#include "app/core/annotation/color_sample.h"
#include "common/json.h"

#include <QFuture>
#include <QList>

namespace platform {
class PreferenceStore;
}

namespace app::DockColorHistoryStore {

inline constexpr auto kKey = "colorPicker.paletteSamples";

QList<ColorSample> load(const platform::PreferenceStore& prefs);  // oldest first
QList<ColorSample> decode(const common::Json& list);               // unreadable entries skipped alone
QFuture<bool> save(platform::PreferenceStore& prefs, const QList<ColorSample>& samples);
QList<ColorSample> newestFirst(const QList<ColorSample>& samples);  // one per ARGB value

}  // namespace app::DockColorHistoryStore
