#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "app/core/translation/text/language_detection_result.h"

namespace app {

struct CompactClassification {
  std::optional<QString> code;
  double confidence = 0.0;
};

// The classifier layer: tells languages of one script apart.
class CompactLanguageClassifier {
 public:
  virtual ~CompactLanguageClassifier() = default;
  virtual CompactClassification classifySync(const QString& text) const = 0;
  // Completes with classifySync of the same text.
  virtual QCoro::Task<CompactClassification> classify(QString text) const;
};

class LanguageIdentifier {
 public:
  virtual ~LanguageIdentifier() = default;
  virtual LanguageDetectionResult detectSync(const QString& text) const = 0;
};

// The script detector first; what it cannot settle goes to the classifier, accepted only when it
// names a product language with confidence 0.8 or more over enough letters of that language's script.
class LayeredLanguageIdentifier : public LanguageIdentifier {
 public:
  explicit LayeredLanguageIdentifier(std::shared_ptr<const CompactLanguageClassifier> classifier)
      : classifier_(std::move(classifier)) {}

  LanguageDetectionResult detectSync(const QString& text) const override;
  // Completes with detectSync of the same text; a long text is identified on a pool thread, with
  // a copy of this identifier, so the caller's object need not outlive the work.
  QCoro::Task<LanguageDetectionResult> detect(QString text) const;

 private:
  std::shared_ptr<const CompactLanguageClassifier> classifier_;
};

}  // namespace app
