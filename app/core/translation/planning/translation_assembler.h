#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/translation/planning/translation_segmentation_plan.h"

namespace app {

struct TranslationAssemblyUpdate {
  bool accepted = false;
  QString displayedText;
  // "translation_segment_empty" or "translation_segment_out_of_order".
  std::optional<QString> qualityFailureReason;
};

// Takes the segment translations of one segmented translation strictly in order and joins them.
class TranslationAssembler {
 public:
  // targetLanguage is the requested code, or "自动" until the first reply names the resolved one.
  TranslationAssembler(QString targetLanguage, TranslationSegmentationPlan plan);

  // replyTargetLanguage: the reply's "targetLanguage"; the first one given settles an automatic
  // target, so Chinese joins without spaces even when the user asked for "自动".
  TranslationAssemblyUpdate accept(const TranslationSegment& segment, const QString& translation,
                                   const std::optional<QString>& replyTargetLanguage = std::nullopt);
  // The accepted translations joined, for display while the translation runs.
  QString displayedText() const;
  // One text per segment of the plan (empty where none was accepted), joined.
  QString assemble() const;
  // The resolved target once a reply named it, else the requested one.
  const QString& targetLanguage() const { return targetLanguage_; }
  const TranslationSegmentationPlan& plan() const { return plan_; }

 private:
  QString join(const QStringList& texts) const;
  // What goes between the translation before segment `index` and that segment's.
  QString separatorBefore(qsizetype index) const;

  QString targetLanguage_;
  TranslationSegmentationPlan plan_;
  QStringList accepted_;  // by segment index: indexes are accepted only in order
  QString displayed_;     // accepted_ joined
};

// True for the automatic target ("自动", also "auto"), which has to be resolved before joining.
bool isAutomaticTranslationTarget(const QString& targetLanguage);

}  // namespace app
