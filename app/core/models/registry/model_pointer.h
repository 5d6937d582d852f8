#pragma once


#include <QString>

#include "common/coded_failure.h"

namespace app {

// "current.json" of a model folder: {"version":...,"id":...}, switched through ".tmp" and ".bak"
// siblings so that a crash at any step leaves a pointer that recovery can restore.
class ModelPointerError : public common::CodedFailure {
 public:
  explicit ModelPointerError(const std::string& text)
      : CodedFailure(TextOnly{}, QStringLiteral("MODEL_POINTER_INVALID"), text) {}
};

// The model folder's name: the id with every "/" changed to "_".
QString modelFolderName(const QString& modelId);

// Valid when the file decodes to a JSON object whose "version" is a non-empty text.
bool isValidModelPointerFile(const QString& path);

// Writes the pointer for `version` with the durable switch; throws ModelPointerError naming the
// failed step.
void switchModelPointer(const QString& modelDir, const QString& version, const QString& modelId);

// Restores "current.json" from a valid ".tmp" (preferred) or ".bak" when it is missing or broken,
// and drops leftovers beside a valid pointer. Leaves everything as is when no candidate is valid.
void recoverModelPointer(const QString& modelDir);

}  // namespace app
