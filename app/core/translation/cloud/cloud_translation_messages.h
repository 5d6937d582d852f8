#pragma once

#include "app/core/translation/cloud/cloud_translation_service.h"
#include "common/json.h"

namespace app {

// The reply map of a cloud translation: {"ok": true, the text and languages, "cloudMode": "smart",
// "warnings", "translationTiming"}, or {"ok": false, the code and message, the provider's status,
// body and error keys when it failed, "cloudMode", "translationTiming"}.
common::Json encodeCloudTranslationOutcome(const CloudTranslationOutcome& outcome);

}  // namespace app
