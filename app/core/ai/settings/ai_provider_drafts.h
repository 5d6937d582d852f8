#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/ai/catalog/cloud_model_descriptor.h"
#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "app/core/ai/settings/ai_provider.h"

namespace app {

// The drafts of the provider editor: new providers from presets, models from descriptors, the
// merge of a discovered list and the editor's own checks.

// A new draft of the preset; its id is "provider-" + preset id + "-" + `nowMicros`.
AiProvider providerFromPreset(const CloudProviderPreset& preset, std::int64_t nowMicros);
// OCR and image input are never switched on for a model that comes from a descriptor.
AiModel aiModelFromDescriptor(const CloudModelDescriptor& descriptor);
// The draft's model of the same id (the later one of duplicates), else a model of the
// descriptor, for each descriptor in order; models the list does not name are dropped.
std::vector<AiModel> mergeDiscoveredModels(const std::vector<AiModel>& draft,
                                           const std::vector<CloudModelDescriptor>& discovered);
// `current` while a model has that id, else the first model's id, else empty.
QString defaultModelAmong(const std::vector<AiModel>& models, const QString& current);

bool needsCloudConsent(const AiProvider& provider);
bool isProfessionalOcr(const AiProvider& provider);
// The professional OCR preset: {ocr}; otherwise the uses of the enabled models.
CloudCapabilities configuredApplications(const AiProvider& provider);

// The editor's checks before a save or a test; `credentialValue` answers a field's typed or
// stored value. `hasKey`: a key is typed or stored, so the URL must keep it safe.
std::optional<QString> validateProviderCredentials(const AiProvider& draft, const CloudProviderPreset& preset,
                                                   const std::function<QString(const QString& fieldId)>& credentialValue,
                                                   bool forTest);
// The model a connection test uses: the first enabled chat model, else the first enabled one.
const AiModel* connectionTestModel(const AiProvider& draft);
// The discovery format name of a provider's format.
QString discoveryFormatName(AiApiFormat format);

}  // namespace app
