#pragma once

#include <string>

#include "common/json.h"

namespace app {

// The entry an event belongs to: requestId, U+0000, attemptId ("workflow" unless a non-empty
// text), U+0000 and the event name ("state" unless a non-empty text).
std::string translationLedgerEntryKey(const common::Json& event);

// The event's admitted pairs in order: admitted keys only, with null, text, finite number or
// boolean values, or, under the three token-list keys, lists of texts cut to their first 32.
// A number JSON cannot write (NaN, infinity) is dropped like any other value it cannot hold.
common::Json sanitizeTranslationLedgerEvent(const common::Json& event);

// A text with at least one character that is not white space.
bool isUsableLedgerRequestId(const common::Json& value);

}  // namespace app
