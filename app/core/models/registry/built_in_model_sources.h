#pragma once

#include <map>
#include <vector>

#include <QString>

namespace app {

// Where the files of the built-in models come from: sizes, repository paths, digests, revisions
// and download addresses. The one table to update when a model is re-published; the translation
// models' revisions and GGUF files are the translation catalog's.
struct BuiltInModelFile {
  QString relativePath;
  qint64 size = 0;
  QString repositoryPath;
  QString sha256;  // empty until the published digest is recorded; such a file never verifies
};

// The files of "ocr/...", "semantic/multilingual-e5-small" and "translation/core/small100-int8"
// (the translation catalog names SMaLL-100's repository and revision, not its files).
const std::vector<BuiltInModelFile>& builtInModelFiles(const QString& modelId);

QString semanticModelRevision();

// OCR files: the domestic hub at the release tag.
QString ocrDownloadUrl(const QString& repositoryPath);
// Semantic files: the international hub and its domestic mirror.
QString semanticDownloadUrl(const QString& repositoryPath, bool mirror);

// Expected digest (lower case) -> international download address, for the OCR files.
const std::map<QString, QString>& alternateDownloadTable();

}  // namespace app
