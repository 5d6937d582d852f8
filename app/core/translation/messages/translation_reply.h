#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/translation/text/translation_provenance.h"
#include "common/json.h"

namespace app {

// What the window adds to a reply's timing before it hands it back with "translation.resultRendered".
struct TranslationTimingFacts {
  std::optional<QString> requestId;
  // Given for a workflow whose last reply had no timing: written with an output of 0 bytes and the
  // reply's code as "failureCode" (null without one).
  std::optional<qint64> inputUtf8Bytes;
  std::optional<QString> failureCode;
  std::optional<QString> qualityFailureReason;
  std::optional<QString> workloadClass;
  std::optional<QString> modelStrategy;
  std::optional<qint64> sourceTokenCount;
  std::optional<int> segmentCount;
  // Given once every segment is painted; the first segment's time goes with it, null without one.
  std::optional<qint64> allSegmentsRenderedMs;
  std::optional<qint64> firstSegmentRenderedMs;
  std::optional<QString> finalGateResult;
  std::optional<int> numericWarningCount;
  std::optional<int> missingCriticalTokensCount;
  std::optional<bool> success;
};

// A reply's timing: the main window's map, which the window reads a few facts of and hands back
// whole as evidence, and the window's own facts over it.
struct TranslationTiming {
  common::Json mainWindowMap;  // null when the window made the timing itself
  std::optional<QString> stopReason;
  bool reachedTokenLimit = false;
  std::optional<double> generatedTokensPerSecond;
  std::optional<QString> actualBackend;
  TranslationTimingFacts facts;
};

// A translation, warm-up, recognition or cloud reply as the translation window reads it: decoded
// once from the main window's map or the cloud outcome (translation_answer_messages), or made by
// the window's own segment, retry and mixed-language paths. A text member holds a JSON text only.
struct TranslationReply {
  bool ok = false;  // "ok" is the literal true
  std::optional<QString> code;
  std::optional<QString> failureCode;
  std::optional<QString> error;
  std::optional<QString> text;
  std::optional<QString> translation;  // a cloud reply's text under its older name
  std::optional<QString> stopReason;
  bool reachedTokenLimit = false;
  std::optional<QString> qualityFailureReason;
  std::optional<QString> qualityWarning;

  // The model that answered and how its languages were found: the effective and core model,
  // "sourceLanguage", "targetLanguage", "usedOpenCc", "fallbackUsed" (else "usedFallbackModel") and
  // the detection of "sourceLanguageDetection".
  TranslationProvenance provenance;
  std::optional<QString> detectedSource;
  bool mixedSourceLanguages = false;
  std::optional<QString> modelId;  // the aliases of the effective model
  std::optional<QString> modelVersion;
  std::optional<QString> actualModelId;
  std::optional<QString> languagePackId;
  std::optional<QString> languagePackVersion;
  bool automaticallyEscalated = false;
  std::optional<QString> executionBackend;  // the "executionReport"'s actual backend
  std::optional<TranslationTiming> timing;  // when "translationTiming" is a map

  // A recognition's text lines and language breakdown.
  QStringList lineTexts;               // the texts of the entries of "lines"
  std::vector<double> languageCounts;  // the counts of the entries of "languageBreakdown"
  bool languageReliable = false;
  std::optional<QString> detectedLanguage;
  std::optional<QString> languageDetectionMethod;

  // A cloud reply's languages, warnings and the provider's failure.
  std::optional<QString> detectedSourceLanguage;
  std::optional<QStringList> warnings;  // the non-empty texts, when "warnings" is a list
  std::optional<int> providerStatusCode;
  std::optional<QString> providerResponseBody;
  std::optional<QString> providerErrorCode;

  // The map this reply was decoded from, which the agent's tool result passes on whole; a reply the
  // window joins from segments keeps its last segment's.
  common::Json wireMap;
};

}  // namespace app
