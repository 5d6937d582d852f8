#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "app/core/translation/language_detection_result.h"

namespace app {

struct CompactClassification {
  std::optional<QString> code;
  double confidence = 0.0;
};

// The classifier layer: tells languages of one script apart.
class CompactLanguageClassifier {
 public:
  virtual ~CompactLanguageClassifier() = default;
  virtual CompactClassification classify(const QString& text) const = 0;
};

class LanguageIdentifier {
 public:
  virtual ~LanguageIdentifier() = default;
  virtual LanguageDetectionResult detect(const QString& text) const = 0;
};

// The script detector first; what it cannot settle goes to the classifier, accepted only when it
// names a product language with confidence 0.8 or more over enough letters of that language's script.
class LayeredLanguageIdentifier : public LanguageIdentifier {
 public:
  explicit LayeredLanguageIdentifier(std::shared_ptr<const CompactLanguageClassifier> classifier)
      : classifier_(std::move(classifier)) {}

  LanguageDetectionResult detect(const QString& text) const override;

 private:
  std::shared_ptr<const CompactLanguageClassifier> classifier_;
};

}  // namespace app
