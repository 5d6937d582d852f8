#pragma once
// The pure rules the translation window applies to replies: messages, segment retry tests and
// joins, the web-novel context, recognised-text blocks and the cloud language names.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/planning/translation_context.h"
#include "app/core/translation/planning/translation_segmentation_plan.h"
#include "app/core/translation/messages/translation_reply.h"

namespace app {

// The user message of a failed reply, by its "qualityFailureReason"; else its "error", else fallback.
QString translationFailureMessage(const TranslationReply& reply, const QString& fallback);
// The user message of a quality failure reason, else fallback.
QString qualityFailureMessage(const std::optional<QString>& reason, const QString& fallback);
// a when it is a non-empty text, else b when it is one, else none.
std::optional<QString> firstString(const std::optional<QString>& a, const std::optional<QString>& b);
// The reply's text trimmed; empty without one.
QString trimmedReplyText(const TranslationReply& reply);
// A failed reply the window makes itself.
TranslationReply failedTranslationReply(QString code, std::optional<QString> error = std::nullopt);

// The reply's "stopReason", else that of its "translationTiming".
std::optional<QString> segmentStopReason(const TranslationReply& reply);
// The model stopped at its output limit.
bool isTruncatedSegmentResult(const TranslationReply& reply);
bool isSourceTokenLimitFailure(const TranslationReply& reply);
// The pieces of one retried segment as one text: no separator where either side or a Chinese
// target makes one wrong, else one space.
QString joinRetryTranslations(const QStringList& parts, const QString& target);

bool looksLikeChineseWebNovel(const QString& text);
// The web-novel context for such a Chinese text into English or the automatic target, else the default one.
TranslationContext initialTranslationContext(const QString& source, const QString& sourceText, const QString& target);

// Recognised lines found in order in the source text, with their paragraphs; empty lines are skipped.
std::vector<TranslationOcrBlock> translationOcrBlocks(const QString& sourceText, const QStringList& lineTexts);
// At least two languages with characters, by the breakdown's character counts.
bool isMultilingualBreakdown(const std::vector<double>& languageCounts);

// The code a cloud reply's language name stands for: the capabilities' option, else a small table.
std::optional<QString> cloudLanguageCode(const QString& text, const TranslationModelCapabilities* capabilities);
// Its label: the capabilities' option, else the product label, else the text itself.
QString cloudLanguageLabel(const QString& text, const TranslationModelCapabilities* capabilities);

}  // namespace app
