#pragma once

#include "app/core/annotation/sticky_template_catalog.h"

#include "common/json.h"

#include <QFuture>

namespace platform {
class PreferenceStore;
}

namespace app::StickyTemplateRecentStore {

inline constexpr auto kKey = "annotationEditor.stickyTemplateRecents";
inline constexpr int kMaximum = 6;

QList<StickyTemplateOption> load(const platform::PreferenceStore& prefs);  // most recent first
// None when an entry's "assetPath" or "imagePath" is neither text nor null (the load is then empty).
std::optional<QList<StickyTemplateOption>> decode(const common::Json& list);
QFuture<bool> save(platform::PreferenceStore& prefs, const QList<StickyTemplateOption>& options);
QList<StickyTemplateOption> remember(const QList<StickyTemplateOption>& options, const StickyTemplateOption& option);
QList<StickyTemplateOption> remove(const QList<StickyTemplateOption>& options, const QString& id);

}  // namespace app::StickyTemplateRecentStore
