// Texts of several languages: each language run from its own language, the rest copied.
#include "app/core/translation/text/protected_token_analysis.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_reply_rules.h"

namespace app {

namespace {

QString leadingSpace(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  return text.left(i);
}

QString trailingSpace(const QString& text) {
  qsizetype i = text.size();
  while (i > 0 && text[i - 1].isSpace()) --i;
  return text.mid(i);
}

}  // namespace

QString TranslationController::targetLanguageForMixedText(const std::optional<QString>& code) const {
  const SharedTranslationCapabilities caps = currentCapabilities();
  if (!caps) return code.value_or(QStringLiteral("en"));
  const std::vector<TranslationLanguageOption> candidates = caps->targetsFor();
  const auto has = [&](const QString& wanted) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const TranslationLanguageOption& o) { return o.code == wanted; });
  };
  if (code && has(*code)) return *code;
  if (const auto english = caps->optionFor(QStringLiteral("en")); english && has(english->code)) return english->code;
  return candidates.empty() ? QStringLiteral("en") : candidates.front().code;
}

QCoro::Task<TranslationReply> TranslationController::translateMixedLanguageText(
    QString attemptId, std::optional<InferencePlanBackend> backend, QString requestId, std::vector<TextLanguageRun> runs,
    QString sourceText, Stale stale, QString target, TranslationTrigger trigger) {
  const TranslationReply unsupported = failedTranslationReply(
      QStringLiteral("sourceLanguageRequired"), QStringLiteral("检测到多种语言，其中部分语言暂不支持自动翻译，请手动选择源语言。"));
  QString output;
  QStringList warnings;
  TranslationReply lastReply;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (stale()) co_return failedTranslationReply(QStringLiteral("cancelled"));
    const TextLanguageRun& run = runs[i];
    if (!run.code || run.text.trimmed().isEmpty()) {
      output += run.text;
      continue;
    }
    const SharedTranslationCapabilities caps = currentCapabilities();
    if (!caps || !caps->optionFor(*run.code) || !caps->sourceCodes().contains(*run.code)) co_return unsupported;
    if (*run.code != target) {
      const std::vector<TranslationLanguageOption> targets = caps->targetsFor(*run.code);
      if (std::none_of(targets.begin(), targets.end(), [&](const TranslationLanguageOption& o) { return o.code == target; }))
        co_return unsupported;
    } else {
      output += run.text;
      continue;
    }
    // Named arguments: GCC mishandles braced temporaries inside a co_await expression.
    const QString runAttempt = attemptId + QStringLiteral(":mixed-") + QString::number(i);
    std::vector<TranslationOcrBlock> noBlocks;
    TranslationReply reply = co_await translateWithAdaptivePlan(runAttempt, std::move(noBlocks), backend, requestId, *run.code,
                                                                run.text.trimmed(), stale, target, trigger);
    if (stale() || !reply.ok) co_return reply;
    output += leadingSpace(run.text) + trimmedReplyText(reply) + trailingSpace(run.text);
    const QString warning = reply.qualityWarning.value_or(QString()).trimmed();
    if (!warning.isEmpty() && !warnings.contains(warning)) warnings.push_back(warning);
    lastReply = reply;
  }
  if (output.trimmed().isEmpty())
    co_return failedTranslationReply(QStringLiteral("generationFailed"), QStringLiteral("翻译失败，请重试。"));
  if (ProtectedTokenAnalysis::analyze(sourceText, output).failed()) {
    TranslationReply changed = failedTranslationReply(QStringLiteral("protectedTokenChanged"),
                                                      QStringLiteral("译文未保留链接、邮箱或占位符等关键记号，请重试。"));
    changed.qualityFailureReason = QStringLiteral("protectedTokenChanged");
    co_return changed;
  }
  update({.machineTranslation = output, .editedTranslation = output});
  TranslationReply reply = lastReply;
  reply.ok = true;
  reply.text = output;
  reply.provenance.targetLanguage = target;
  reply.detectedSource = QStringLiteral("多语言");
  reply.mixedSourceLanguages = true;
  reply.provenance.detectionMethod = QStringLiteral("mixed");
  reply.provenance.detectionConfidence = 1.0;
  if (!warnings.isEmpty()) reply.qualityWarning = warnings.join(QLatin1Char(';'));
  co_return reply;
}

}  // namespace app
