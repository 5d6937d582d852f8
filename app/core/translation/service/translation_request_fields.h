#pragma once

#include <optional>

#include <QString>

#include "common/json.h"

namespace app {

// Refuses a translation request map that is not an object or holds a known key of the wrong type,
// with the ChannelError "TRANSLATION_BAD_REQUEST" naming the key. Null reads as absent.
void checkTranslationRequestTypes(const common::Json& request);

// Readers of a checked request: none when absent or null.
std::optional<QString> requestText(const common::Json& request, const char* key);
std::optional<double> requestNumber(const common::Json& request, const char* key);
bool requestFlag(const common::Json& request, const char* key);  // true only for true

// The member or null.
const common::Json& requestValue(const common::Json& request, const char* key);

}  // namespace app
