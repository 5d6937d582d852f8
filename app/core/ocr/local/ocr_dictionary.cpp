#include "app/core/ocr/local/ocr_dictionary.h"

#include <QFile>

#include "app/core/ocr/local/ocr_model_contract.h"

namespace app {

QStringList parseOcrDictionary(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) throw OcrModelContractFailure(QStringLiteral("empty OCR dictionary"));
  lines.append(QStringLiteral(" "));
  return lines;
}

QStringList readOcrDictionary(const QString& path) {
  QFile file(path);
  if (!file.exists()) throw OcrModelContractFailure("missing OCR dictionary " + path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read OCR dictionary " + path).toStdString());
  return parseOcrDictionary(file.readAll());
}

}  // namespace app
