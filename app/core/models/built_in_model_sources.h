#pragma once

#include <map>
#include <vector>

#include <QString>

namespace app {

// Where the files of the built-in models come from: sizes, repository paths, digests, revisions
// and download addresses. The one table to update when a model is re-published.
struct BuiltInModelFile {
  QString relativePath;
  qint64 size = 0;
  QString repositoryPath;
  QString sha256;  // empty until the published digest is recorded; such a file never verifies
};

struct GgufSource {
  BuiltInModelFile file;
  QString revision;
  QString domesticUrl;
  QString internationalUrl;
};

// The files of "ocr/...", "semantic/multilingual-e5-small" and "translation/core/small100-int8".
const std::vector<BuiltInModelFile>& builtInModelFiles(const QString& modelId);
// The one file of each GGUF translation model; throws std::out_of_range for another id.
const GgufSource& ggufSource(const QString& modelId);

QString small100Revision();
QString semanticModelRevision();

// OCR files: the domestic hub at the release tag.
QString ocrDownloadUrl(const QString& repositoryPath);
// SMaLL-100 and semantic files: the international hub and its domestic mirror.
QString small100DownloadUrl(const QString& repositoryPath, bool mirror);
QString semanticDownloadUrl(const QString& repositoryPath, bool mirror);

// Expected digest (lower case) -> international download address, for the OCR and GGUF files.
const std::map<QString, QString>& alternateDownloadTable();

}  // namespace app
