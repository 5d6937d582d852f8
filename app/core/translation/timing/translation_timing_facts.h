#pragma once

#include <optional>

#include <QString>

#include "app/core/translation/text/translation_trigger.h"
#include "common/json.h"

namespace app {

// What the timing maps of translation replies are made of; translation_timing_messages writes them.

// What the explicit-model path knows of a generation that ran.
struct GenerationTimingFacts {
  std::optional<double> nativeRunMs;
  QString text;
  qint64 generatedTokens = 0;
  std::optional<QString> stopReason;
  bool repetitionDetected = false;
  bool reachedTokenLimit = false;
};

// What a failure of the host translation runtime reported.
struct HostRuntimeFailureFacts {
  QString failureCode;
  QString stage;
  std::optional<QString> nativeStatus;
  std::optional<qint64> nativeReturnCode;
  std::optional<double> totalMs;
  common::Json executionReport;  // null without one
};

struct ExplicitTimingInputs {
  TranslationTrigger trigger = TranslationTrigger::initial;
  std::optional<QString> parentRequestId;
  common::Json executionReport;            // null without one; the host failure's is used then
  std::optional<QString> failureCode;      // the translation failure's code, none without a failure
  std::optional<QString> failureStage;     // the caller's stage
  QString requestId;
  common::Json resolveTiming;              // the resolved pipeline's timing map; null or {} without one
  std::optional<GenerationTimingFacts> generation;
  std::optional<HostRuntimeFailureFacts> hostFailure;
  QString sourceText;                      // trimmed
  qint64 totalElapsedMs = 0;
  std::optional<qint64> registryVerifyMs;  // none when the request failed before the install check
};

// The last attempt of an escalation outcome, as far as the timing needs it.
struct ProfileAttemptFacts {
  qint64 generatedTokens = 0;
  std::optional<QString> stopReason;
  bool repetitionDetected = false;
  bool reachedTokenLimit = false;
};

}  // namespace app
