#pragma once

#include "app/core/translation/pipelines/translation_pipeline.h"
#include "app/core/translation/pipelines/translation_pipeline_cache.h"
#include "common/json.h"

namespace app {

// The pipeline room's values as the translation messages and the timing ledger carry them.

// The prewarm reply, with the keys in the order of the path the prewarm took.
common::Json encodePrewarmOutcome(const TranslationPrewarmOutcome& outcome);
// The timing ledger's event of a prewarm.
common::Json prewarmLedgerEvent(const TranslationPrewarmRequest& request, const TranslationPrewarmOutcome& outcome);

// "deadlineAtMs" only when set, "allowExperimentalModel" only when true, "trigger" by name.
common::Json encodeTranslationExecutionPolicy(const TranslationExecutionPolicy& policy);

}  // namespace app
