#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "common/json.h"

namespace app {

// The local OCR models as windows and preferences name them.
enum class OcrModelChoice { standard, chineseEnhanced, highAccuracy };

QString selectionId(OcrModelChoice choice);
QString pipelineId(OcrModelChoice choice);
QString displayName(OcrModelChoice choice);

struct OcrModelChoices {
  static std::optional<OcrModelChoice> fromSelectionId(const QString& id);
  static std::optional<OcrModelChoice> fromPipelineId(const QString& id);
  // Any stored identifier, older ones included; standard for everything unknown.
  static OcrModelChoice migrate(const std::optional<QString>& stored);
};

class OcrModelCatalog {
 public:
  static const std::vector<OcrModelChoice>& choices();
  static QString pipelineIdFor(const QString& selectionId);
  static QString selectionIdFor(const QString& pipelineId);
};

// The recognition languages the OCR window offers, by code and label.
struct OcrLanguageCatalog {
  static const std::vector<std::pair<QString, QString>>& options();
  // The code of the first option whose label or code equals the trimmed text.
  static std::optional<QString> codeForLabel(const QString& label);
};

// The user message of an OCR failure code; any other value gives the message of "failed".
QString ocrFailureMessageForCode(const QString& code);
// The message itself when it is one of the table's, else the message of "failed".
QString sanitizeOcrFailureMessage(const std::optional<QString>& message);

}  // namespace app
