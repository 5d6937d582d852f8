#pragma once

#include <optional>

#include <QString>

#include "app/core/translation/text/translation_trigger.h"
#include "app/core/translation/timing/translation_timing_facts.h"
#include "common/clock.h"
#include "common/json.h"

namespace app {

// The timing maps of translation replies and the ledger entry of an answered request.

// The ledger entry of one answered translation request, from the request map and the reply map
// (keys in the ledger's order; a value nobody gave is null).
common::Json translationLedgerEntry(const common::Json& request, const common::Json& reply,
                                    const common::Clock& clock = common::systemClock());

// The "translationTiming" of a failure reply of the explicit-model path.
common::Json explicitTranslationTiming(const ExplicitTimingInputs& inputs);

// The "translationTiming" of a failure reply of the profile path.
common::Json profileFailureTiming(const std::optional<ProfileAttemptFacts>& lastAttempt,
                                  const std::optional<QString>& parentRequestId,
                                  const std::optional<QString>& qualityFailureReason, const QString& requestId,
                                  const QString& sourceText, qint64 elapsedMs, TranslationTrigger trigger);

// The stage as the ledger names it: one of the native runtime's stage names, else "unknown".
QString nativeFailureStage(const std::optional<QString>& stage);

}  // namespace app
