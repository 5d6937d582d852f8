#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace app {

// The recogniser's classes from keys.txt: UTF-8 lines ("\r\n" as "\n"), one final empty piece
// dropped, lines untrimmed, then the space class " ". OcrModelContractFailure for an empty file.
QStringList parseOcrDictionary(const QByteArray& bytes);
// OcrModelContractFailure "missing OCR dictionary <path>" when the file is absent.
QStringList readOcrDictionary(const QString& path);

}  // namespace app
