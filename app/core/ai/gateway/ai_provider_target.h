#pragma once

#include <QString>

#include <optional>

namespace app::ai {

enum class ConfiguredAiApiFormat { chatCompletions, responses, anthropicMessages };

// What one send needs to know of the configured provider. The catalog builds it from its
// provider record; the key is not part of it and is read from the secure store at each send.
struct AiProviderTarget {
  QString id;
  QString name;
  std::optional<QString> presetId;
  QString baseUrl;
  ConfiguredAiApiFormat apiFormat = ConfiguredAiApiFormat::chatCompletions;
  int timeoutSeconds = 60;
  bool enabled = true;
};

// What one send needs to know of the model: its id, output limit and the capability getters the
// catalog derives from its capability sets.
struct AiModelTarget {
  QString id;
  int maxOutputTokens = 4096;
  bool enabled = true;
  bool supportsTextChat = true;
  bool supportsImageChat = false;
  bool supportsTranslation = false;
  bool supportsOcr = false;
};

}  // namespace app::ai
