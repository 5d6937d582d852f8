#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "app/core/ai/gateway/ai_provider_target.h"
#include "app/core/ai/settings/ai_model.h"
#include "common/coded_failure.h"

namespace app {

// The wire format a provider speaks: the gateway's own enumeration, so that what the settings
// store is what the gateway posts in.
using AiApiFormat = ai::ConfiguredAiApiFormat;
inline constexpr AiApiFormat kAiApiFormats[] = {AiApiFormat::chatCompletions, AiApiFormat::responses,
                                                AiApiFormat::anthropicMessages};
// "Chat Completions", "OpenAI Responses", "Anthropic Messages".
QString aiApiFormatLabel(AiApiFormat format);

// A stored provider list that cannot be read: one "api_format" that is not text.
class AiProviderFormatError : public common::CodedFailure {
 public:
  explicit AiProviderFormatError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("AI_PROVIDER_FORMAT"), text) {}
};

// One configured AI provider as the settings pages edit it; the value of one entry of
// "settings.aiProviders". Credentials never appear in it. `presetId`, `regionId`, `capabilities`
// and `credentialKind` come from the stored record or the preset and are never edited.
struct AiProvider {
  QString id;
  QString name;
  QString baseUrl;
  AiApiFormat apiFormat = AiApiFormat::chatCompletions;
  QString model;
  bool enabled = true;
  std::int64_t timeoutSeconds = 60;
  std::vector<AiModel> models;
  bool hasKey = false;  // runtime only, never written
  QString presetId = QStringLiteral("custom-ai");
  QString regionId;
  CloudCapabilities capabilities;
  CloudCredentialKind credentialKind = CloudCredentialKind::apiKey;
  bool credentialReady = false;
};

}  // namespace app
