#pragma once

#include <QString>

#include <optional>

#include "common/coded_failure.h"

namespace app {

// Raised when an automatic target is asked for a source that is no product language. Not a member
// of the failure family: the service's coercion finds "sourceLanguageRequired" in its text.
class AutomaticTargetSourceRequired : public common::CodedFailure {
 public:
  AutomaticTargetSourceRequired()
      : CodedFailure(TextOnly{}, QStringLiteral("SOURCE_LANGUAGE_REQUIRED"),
                     std::string("SourceLanguageRequiredFailure(sourceLanguageRequired)")) {}
};

// The target picked for a request that asked for an automatic one.
struct AutomaticTargetResolution {
  QString targetCode;
  bool usedRememberedTarget = false;
  bool wasAutomatic = true;
  QString reason;

  // A non-Chinese source goes to Simplified Chinese; Simplified Chinese goes to the remembered
  // non-Chinese target when that is a product direction, else English. Throws
  // AutomaticTargetSourceRequired for a source outside the product directions.
  static AutomaticTargetResolution resolveDetailed(const QString& source, const std::optional<QString>& remembered);
  static QString resolve(const QString& source, const std::optional<QString>& remembered);

  QString toString() const;
};

}  // namespace app
