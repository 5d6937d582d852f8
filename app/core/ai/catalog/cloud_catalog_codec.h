#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "common/json.h"

namespace app {

// The JSON forms of the cloud catalog's values: the stored model and provider records, the
// model list cache and the presets as the settings pages read them.

// The value written as text: "" for an absent or null value, a number as its decimal digits, a
// boolean as true/false; then trimmed.
QString catalogText(const common::Json* value);
// A number's integer part, or the integer its text parses to; none when below 1 or unreadable.
std::optional<std::int64_t> catalogPositiveInt(const common::Json* value);

// The first value whose stored name equals the value's text trimmed; none for other values.
std::optional<CloudCapability> tryParseCloudCapability(const common::Json& value);
std::optional<CloudModelCapability> tryParseCloudModelCapability(const common::Json& value);
std::optional<AiModelCapability> tryParseAiModelCapability(const common::Json& value);

// A value that is not a list gives the fallback; unknown entries are skipped.
CloudCapabilities cloudCapabilitiesFromJson(const common::Json& value, const CloudCapabilities& fallback = {});
CloudModelCapabilitySet cloudModelCapabilitiesFromJson(const common::Json& value, const CloudModelCapabilitySet& fallback);
AiModelCapabilities aiModelCapabilitiesFromJson(const common::Json& value);

template <typename E>
common::Json cloudCapabilityNames(const CapabilitySet<E>& set) {
  common::Json names = common::Json::array();
  for (E v : set) names.push_back(capabilityName(v).toStdString());
  return names;
}

// The kind whose wire name equals the value exactly; apiKey otherwise.
CloudCredentialKind parseCloudCredentialKind(const common::Json& value);
// CloudProviderCatalog::normalizePresetId of the value's text; a value that is not text is none.
QString presetIdFromJson(const common::Json& value);

CloudModelDescriptor cloudModelDescriptorFromJson(const common::Json& object);
common::Json cloudModelDescriptorToJson(const CloudModelDescriptor& descriptor,
                                        CloudModelCatalogSource source = CloudModelCatalogSource::bundled);
common::Json cloudProviderPresetToJson(const CloudProviderPreset& preset);

// None unless both times parse and "models" is a list.
std::optional<CloudModelCatalogCache> cloudModelCatalogCacheFromJson(const common::Json& value);
common::Json cloudModelCatalogCacheToJson(const CloudModelCatalogCache& cache);

}  // namespace app
