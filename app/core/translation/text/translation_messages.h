#pragma once

namespace app {

class MessageRegistry;

// The main window's translation messages while no local translation service runs in it: each
// answers its "unavailable" reply ("TRANSLATION_SERVICE_UNAVAILABLE", the model messages
// "TRANSLATION_MODEL_SERVICE_UNAVAILABLE", prewarm and prefetch a {"ok": false, "code"} map).
// The service adds the same names here once it exists.
void reserveTranslationMessages(MessageRegistry& registry);

}  // namespace app
