#pragma once

#include <stdexcept>
#include <vector>

#include <QString>
#include <QStringList>

namespace app {

// A model or dictionary that does not meet what the pipeline expects of it.
class OcrModelContractFailure : public std::runtime_error {
 public:
  explicit OcrModelContractFailure(const QString& message)
      : std::runtime_error(("OcrModelContractFailure: " + message).toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// A run stopped at a cancellation point.
class OcrRequestCancelled : public std::runtime_error {
 public:
  OcrRequestCancelled() : std::runtime_error("OcrRequestCancelled") {}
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
