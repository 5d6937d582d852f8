#include "app/core/translation/planning/translation_assembler.h"

namespace app {

bool isAutomaticTranslationTarget(const QString& targetLanguage) {
  const QString value = targetLanguage.trimmed();
  return value == QStringLiteral("自动") || value.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

TranslationAssembler::TranslationAssembler(QString targetLanguage, TranslationSegmentationPlan plan)
    : targetLanguage_(std::move(targetLanguage)), plan_(std::move(plan)) {}

TranslationAssemblyUpdate TranslationAssembler::accept(const TranslationSegment& segment, const QString& translation,
                                                       const std::optional<QString>& replyTargetLanguage) {
  if (segment.index != accepted_.size()) {
    return {false, displayedText(), QStringLiteral("translation_segment_out_of_order")};
  }
  const QString trimmed = translation.trimmed();
  if (trimmed.isEmpty() && !segment.text.trimmed().isEmpty()) {
    return {false, QString(), QStringLiteral("translation_segment_empty")};
  }
  bool resolved = false;
  if (isAutomaticTranslationTarget(targetLanguage_) && replyTargetLanguage && !replyTargetLanguage->trimmed().isEmpty() &&
      !isAutomaticTranslationTarget(*replyTargetLanguage)) {
    targetLanguage_ = replyTargetLanguage->trimmed();
    resolved = true;
  }
  accepted_ << trimmed;
  // Appended, not joined again, so that a long translation stays linear; a target settled only now
  // may change the separators of what was joined before.
  if (resolved || accepted_.size() == 1) displayed_ = join(accepted_);
  else displayed_ += separatorBefore(accepted_.size() - 1) + trimmed;
  return {true, displayed_, std::nullopt};
}

QString TranslationAssembler::displayedText() const { return displayed_; }

QString TranslationAssembler::assemble() const {
  QStringList texts;
  for (qsizetype i = 0; i < qsizetype(plan_.segments.size()); ++i) texts << (i < accepted_.size() ? accepted_[i] : QString());
  return join(texts);
}

QString TranslationAssembler::join(const QStringList& texts) const {
  if (texts.isEmpty()) return {};
  QString joined = texts.front();
  for (qsizetype i = 1; i < texts.size(); ++i) joined += separatorBefore(i) + texts[i];
  return joined;
}

QString TranslationAssembler::separatorBefore(qsizetype index) const {
  const QString source = index < qsizetype(plan_.segments.size()) ? plan_.segments[size_t(index)].text : QString();
  if (source.startsWith(QLatin1String("\n\n"))) return QStringLiteral("\n\n");
  return targetLanguage_.startsWith(QLatin1String("zh")) ? QString() : QStringLiteral(" ");
}

}  // namespace app
