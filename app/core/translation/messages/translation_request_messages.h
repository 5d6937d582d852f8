#pragma once

#include "app/core/translation/messages/translation_request.h"
#include "common/json.h"

namespace app {

// The request of "translation.translateRequested". Refuses a map that is not an object or holds a
// known key of the wrong type, with the ChannelError "TRANSLATION_BAD_REQUEST" naming the key; null
// reads as absent.
TranslationRequest decodeTranslationRequest(const common::Json& payload);
// The same request on the wire, keys in the order the window writes them: ids, deadline and trigger,
// the text and its languages, the model, the context and the segment plan, then what only tests
// and tools set. Absent stays absent; diagnosticOnly is written only when true.
common::Json encodeTranslationRequest(const TranslationRequest& request);

// The request of "translation.prewarmRequested": read as given (a key of another type reads as absent),
// written requestId, attemptId, parentRequestId, modelId, profile, trigger.
TranslationPrewarmRequest decodeTranslationPrewarmRequest(const common::Json& payload);
common::Json encodeTranslationPrewarmRequest(const TranslationPrewarmRequest& request);

}  // namespace app
