#pragma once

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/broadcast_messages.h"
#include "app/core/foundation/values/translation_status_change.h"
#include "common/json.h"

namespace app {

class MessageRegistry;

// The main window's translation messages while no local translation service runs in it: each
// answers its "unavailable" reply ("TRANSLATION_SERVICE_UNAVAILABLE", the model messages
// "TRANSLATION_MODEL_SERVICE_UNAVAILABLE", prewarm and prefetch a {"ok": false, "code"} map).
// The service adds the same names here once it exists.
void reserveTranslationMessages(MessageRegistry& registry);

// Sends `change` through the main window's broadcast to the translation tabs: every field in its
// order, null where it is unset.
QCoro::Task<void> sendTranslationStatusChanged(const MessageBroadcast& broadcast, const TranslationStatusChange& change);

// "translation.statusChanged" as sent: every field in its order, null where it is unset; a field
// missing from a payload stays missing (status_field_messages.h).
TranslationStatusChange decodeTranslationStatusChange(const common::Json& payload);
common::Json encodeTranslationStatusChange(const TranslationStatusChange& change);

}  // namespace app
