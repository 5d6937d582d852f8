#include "app/core/annotation/sticky_template_recent_store.h"

#include "app/core/annotation/preference_array_store.h"

#include "common/json_fields.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app::StickyTemplateRecentStore {

namespace {

using common::Json;

// Text, or none for null/missing; nullopt-of-optional marks a wrong kind.
std::optional<std::optional<QString>> pathOf(const Json* value) {
  if (!value) return std::optional<QString>();
  if (!value->is_string()) return std::nullopt;
  return std::optional<QString>(QString::fromStdString(value->get<std::string>()));
}

Json optionalText(const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); }

}  // namespace

std::optional<QList<StickyTemplateOption>> decode(const Json& list) {
  QList<StickyTemplateOption> options;
  if (!list.is_array()) return options;
  for (const auto& entry : list) {
    if (options.size() == kMaximum) break;
    if (!entry.is_object()) continue;
    const auto id = entry.find("id");
    const auto label = entry.find("label");
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
    if (label == entry.end() || !label->is_string()) continue;
    const auto assetPath = pathOf(common::givenMemberOf(entry, "assetPath"));
    const auto imagePath = pathOf(common::givenMemberOf(entry, "imagePath"));
    if (!assetPath || !imagePath) return std::nullopt;
    options.append({QString::fromStdString(id->get<std::string>()), QString::fromStdString(label->get<std::string>()),
                    *assetPath, *imagePath});
  }
  return options;
}

QList<StickyTemplateOption> load(const platform::PreferenceStore& prefs) {
  const auto array = storedArray(prefs, QString::fromLatin1(kKey));
  if (!array) return {};
  return decode(*array).value_or(QList<StickyTemplateOption>{});
}

QFuture<bool> save(platform::PreferenceStore& prefs, const QList<StickyTemplateOption>& options) {
  Json array = Json::array();
  for (const auto& o : options.first(std::min<qsizetype>(options.size(), kMaximum))) {
    Json j = Json::object();
    j["id"] = o.id.toStdString();
    j["label"] = o.label.toStdString();
    j["assetPath"] = optionalText(o.assetPath);
    j["imagePath"] = optionalText(o.imagePath);
    array.push_back(std::move(j));
  }
  return prefs.setString(QString::fromLatin1(kKey), QString::fromStdString(array.dump()));
}

QList<StickyTemplateOption> remember(const QList<StickyTemplateOption>& options, const StickyTemplateOption& option) {
  QList<StickyTemplateOption> result{option};
  for (const auto& o : options) {
    if (result.size() == kMaximum) break;
    if (o.id != option.id) result.append(o);
  }
  return result;
}

QList<StickyTemplateOption> remove(const QList<StickyTemplateOption>& options, const QString& id) {
  QList<StickyTemplateOption> result;
  for (const auto& o : options) {
    if (o.id != id) result.append(o);
  }
  return result;
}

}  // namespace app::StickyTemplateRecentStore
