#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "common/coded_failure.h"

namespace app {

// A model or dictionary that does not meet what the pipeline expects of it; its code is the class
// name, so what() is "OcrModelContractFailure: " and the message.
class OcrModelContractFailure : public common::CodedFailure {
 public:
  explicit OcrModelContractFailure(const QString& message) : CodedFailure(QStringLiteral("OcrModelContractFailure"), message) {}
};

// A run stopped at a cancellation point.
class OcrRequestCancelled : public common::CodedFailure {
 public:
  OcrRequestCancelled() : CodedFailure(TextOnly{}, QStringLiteral("OCR_CANCELLED"), std::string("OcrRequestCancelled")) {}
};

struct OcrModelContract {
  QString modelFile;
  QString inputName;
  std::vector<qint64> inputShape;  // -1: any size
  QString outputName;
  QStringList alternativeOutputNames;

  QStringList acceptedOutputNames() const { return QStringList{outputName} + alternativeOutputNames; }
  // The session outputs that are accepted names, in the session's order.
  QStringList resolveOutputName(const QStringList& sessionOutputs) const;

  static const OcrModelContract& detector();
  static const OcrModelContract& classifier();
  static const OcrModelContract& recognizer();
};

// "[a, b]"
QString bracketList(const QStringList& items);
QString bracketList(const std::vector<qint64>& items);

}  // namespace app
