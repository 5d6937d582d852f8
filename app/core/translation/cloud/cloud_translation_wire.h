#pragma once

#include <optional>

#include <QString>

#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "app/core/translation/cloud/cloud_translation_text.h"
#include "common/json.h"

namespace app {

// What the cloud translation model and its provider send back.

// The model's answer: one JSON object with a non-blank "translatedText" and "detectedSourceLanguage"
// and a list of text "warnings". Throws CloudTranslationFailure (emptyResponse, invalidJson,
// invalidOutput) for any other.
CloudTranslationParsedOutput parseCloudTranslationAnswer(const QString& answer);

// The provider's own error code and message from a gateway failure's body ("providerErrorCode",
// "providerErrorMessage"), each only when found.
common::Json cloudProviderFailureMetadata(const std::optional<ai::AiGatewayFailure>& failure);

}  // namespace app
