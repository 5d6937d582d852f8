#include "app/core/translation/packs/translation_pack_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/translation/packs/translation_runtime_files.h"
#include "common/json_fields.h"

namespace app {

namespace {

// A version names one folder inside the pack, never a path out of it.
bool isUsableVersion(const QString& version) {
  return !version.isEmpty() && version != QLatin1String(".") && version != QLatin1String("..") &&
         !version.contains(QLatin1Char('/')) && !version.contains(QLatin1Char('\\')) && !version.contains(QChar(0));
}

bool metadataMatches(const common::Json& current, const TranslationArtifactMetadata& artifact) {
  const auto sha = current.find("sha256");
  if (sha != current.end() && !(sha->is_string() && QString::fromStdString(sha->get<std::string>()) == artifact.sha256))
    return false;
  const auto bytes = current.find("bytes");
  return bytes == current.end() || (bytes->is_number_integer() && bytes->get<qint64>() == artifact.bytes);
}

}  // namespace

TranslationPackFolderReading readTranslationPackFolder(const QString& packFolder, const TranslationArtifactMetadata& artifact,
                                                       const QString& modelId) {
  TranslationPackFolderReading reading;
  const QString currentPath = QDir(packFolder).filePath(QStringLiteral("current.json"));
  if (!QFileInfo::exists(currentPath)) return reading;
  reading.hasCurrent = true;
  QFile file(currentPath);
  if (!file.open(QIODevice::ReadOnly)) {
    reading.errorKind = QStringLiteral("FileSystemException");
    return reading;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    reading.errorKind = QStringLiteral("FileSystemException");
    return reading;
  }
  const std::optional<common::Json> current = common::parseJson(std::string_view(bytes.constData(), bytes.size()));
  if (!current || !current->is_object()) {
    reading.errorKind = QStringLiteral("FormatException");
    return reading;
  }
  reading.version = common::textOf(*current, "version");
  if (!reading.version || !isUsableVersion(*reading.version)) return reading;
  reading.metadataMatches = metadataMatches(*current, artifact);
  reading.versionFolder = QDir(packFolder).filePath(*reading.version);
  const QFileInfo artifactFile(QDir(reading.versionFolder).filePath(QStringLiteral("model.gguf")));
  reading.artifactFileSize = artifactFile.isFile() ? artifactFile.size() : -1;
  reading.runtimeFilesComplete = TranslationRuntimeFiles::isPackComplete(reading.versionFolder, modelId);
  return reading;
}

}  // namespace app
