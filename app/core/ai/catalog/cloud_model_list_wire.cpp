#include "app/core/ai/catalog/cloud_model_list_wire.h"

#include <QStringList>

#include "app/core/ai/catalog/cloud_catalog_codec.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

const CloudModelDescriptor* bundledById(const std::vector<CloudModelDescriptor>& bundled, const QString& id) {
  for (const CloudModelDescriptor& model : bundled)
    if (model.id == id) return &model;
  return nullptr;
}

bool contains(const std::vector<CloudModelDescriptor>& models, const QString& id) {
  return bundledById(models, id) != nullptr;
}

// The reply's "data" entries that are objects with a non-blank text "id".
template <typename Each>
void forEachEntry(const Json& reply, Each each) {
  const Json* data = common::memberOf(reply, "data");
  if (!data || !data->is_array()) return;
  for (const Json& entry : *data) {
    const Json* id = common::memberOf(entry, "id");
    if (!id || !id->is_string()) continue;
    const QString text = QString::fromStdString(id->get<std::string>()).trimmed();
    if (!text.isEmpty()) each(entry, text);
  }
}

// The first member that is there, read as a positive integer.
std::optional<std::int64_t> firstPositive(const Json* value, const Json* alternative) {
  return catalogPositiveInt(value ? value : alternative);
}

}  // namespace

std::vector<CloudModelDescriptor> normalizeOpenAiCompatibleModels(const Json& reply,
                                                                  const std::vector<CloudModelDescriptor>& bundled) {
  std::vector<CloudModelDescriptor> result;
  forEachEntry(reply, [&](const Json& entry, const QString& id) {
    if (contains(result, id)) return;
    const CloudModelDescriptor* known = bundledById(bundled, id);
    std::optional<QStringList> modalities;
    if (const Json* architecture = common::memberOf(entry, "architecture"); architecture && architecture->is_object()) {
      modalities = QStringList();
      if (const Json* list = common::memberOf(*architecture, "input_modalities"); list && list->is_array())
        for (const Json& m : *list)
          if (m.is_string() && !catalogText(&m).isEmpty()) modalities->push_back(catalogText(&m));
    }
    CloudModelDescriptor d;
    d.id = id;
    if (modalities || !known) {
      d.capabilities = {CloudModelCapability::textInput, CloudModelCapability::aiChat};
      for (const QString& m : modalities.value_or(QStringList()))
        if (m.toLower() == QLatin1String("image")) d.capabilities.insert(CloudModelCapability::imageInput);
    } else {
      d.capabilities = known->capabilities;
    }
    const QString name = catalogText(common::memberOf(entry, "name"));
    d.displayName = !name.isEmpty() ? name : known ? known->displayName : id;
    d.officialSourceUrl = known ? known->officialSourceUrl : std::nullopt;
    d.contextWindow = firstPositive(common::memberOf(entry, "context_length"), common::memberOf(entry, "contextWindow"));
    if (!d.contextWindow && known) d.contextWindow = known->contextWindow;
    d.maxOutputTokens = firstPositive(common::memberOf(entry, "max_output_tokens"), common::memberOf(entry, "maxOutputTokens"));
    if (!d.maxOutputTokens && known) d.maxOutputTokens = known->maxOutputTokens;
    if (known) {
      d.declaredApplicationCapabilities = known->applicationCapabilities();
      d.declaredAiCapabilities = known->aiCapabilities();
      d.blockedApplicationCapabilities = known->blockedApplicationCapabilities.value_or(CloudCapabilities{});
      d.blockedAiCapabilities = known->blockedAiCapabilities.value_or(AiModelCapabilities{});
    }
    result.push_back(std::move(d));
  });
  return result;
}

std::vector<CloudModelDescriptor> normalizeGoogleModels(const Json& reply, const std::vector<CloudModelDescriptor>& bundled) {
  static const QStringList kKnown{"gemini-2.5-flash", "gemini-2.5-flash-lite", "gemini-2.5-pro", "gemini-3.8-flash",
                                  "gemini-3.7-flash", "gemini-3.1-pro-preview", "gemini-3-flash-preview"};
  std::vector<CloudModelDescriptor> result;
  forEachEntry(reply, [&](const Json& entry, QString id) {
    if (id.startsWith(QLatin1String("models/"))) id = id.mid(7);
    if (id.isEmpty() || contains(result, id)) return;
    CloudModelDescriptor d;
    d.id = id;
    d.capabilities = kKnown.contains(id) ? CloudModelCapabilitySet{CloudModelCapability::textInput, CloudModelCapability::imageInput,
                                                                  CloudModelCapability::ocr, CloudModelCapability::translation,
                                                                  CloudModelCapability::aiChat}
                                         : CloudModelCapabilitySet{CloudModelCapability::textInput};
    QString name = catalogText(common::memberOf(entry, "display_name"));
    if (name.isEmpty()) name = catalogText(common::memberOf(entry, "displayName"));
    d.displayName = name.isEmpty() ? id : name;
    if (const CloudModelDescriptor* known = bundledById(bundled, id)) d.officialSourceUrl = known->officialSourceUrl;
    d.contextWindow = firstPositive(common::memberOf(entry, "input_token_limit"), common::memberOf(entry, "inputTokenLimit"));
    d.maxOutputTokens = firstPositive(common::memberOf(entry, "output_token_limit"), common::memberOf(entry, "outputTokenLimit"));
    result.push_back(std::move(d));
  });
  return result;
}

}  // namespace app
