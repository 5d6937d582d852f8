#pragma once

#include "common/json.h"

namespace app {

// Refuses a translation request map that is not an object or holds a known key of the wrong type,
// with the ChannelError "TRANSLATION_BAD_REQUEST" naming the key. Null reads as absent.
void checkTranslationRequestTypes(const common::Json& request);

}  // namespace app
