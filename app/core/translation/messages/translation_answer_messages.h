#pragma once
// The replies of a translation, warm-up or recognition as the translation window reads them.

#include "app/core/translation/messages/translation_reply.h"
#include "common/json.h"

namespace app {

// The reply map read once; the map itself is kept whole (`wireMap`), and is what the reply encodes as.
TranslationReply decodeTranslationReply(const common::Json& reply);
common::Json encodeTranslationReply(const TranslationReply& reply);
// A translation's reply: a reply that is no map reads as the stable failure.
TranslationReply decodeTranslateReply(const common::Json& reply);
// A warm-up's reply: a reply that is no map reads as the warm-up's bad answer.
TranslationReply decodePrewarmReply(const common::Json& reply);

// The stable failure of a call that failed without a code: "inferenceUnavailable".
TranslationReply stableGatewayReply();
// {"ok": false, "code": "badResponse"}.
TranslationReply badWarmUpReply();

}  // namespace app
