#pragma once

#include "app/core/translation/service/translation_outcome.h"
#include "app/core/translation/service/translation_request.h"
#include "common/json.h"

namespace app {

// The request of "translation.translateRequested". Refuses a map that is not an object or holds a
// known key of the wrong type, with the ChannelError "TRANSLATION_BAD_REQUEST" naming the key; null
// reads as absent.
TranslationRequest decodeTranslationRequest(const common::Json& payload);

// The reply map of a translation request, with the keys in the order of its path.
common::Json encodeTranslationOutcome(const TranslationOutcome& outcome);

}  // namespace app
