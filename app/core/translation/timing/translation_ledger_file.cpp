#include "app/core/translation/timing/translation_ledger_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/translation/timing/translation_ledger_fields.h"
#include "common/atomic_file.h"

namespace app {

namespace {

common::Error fileError(const QString& what, const QString& path, const QString& reason) {
  return {QStringLiteral("fileWriteFailed"), QStringLiteral("%1 %2: %3").arg(what, path, reason),
          common::Json{{"path", path.toStdString()}}};
}

}  // namespace

TranslationLedgerFile::TranslationLedgerFile(QString directory) : directory_(std::move(directory)) {}

QString TranslationLedgerFile::path() const { return QDir(directory_).filePath(QStringLiteral("translation-timing.jsonl")); }

QString TranslationLedgerFile::rotatedPath() const {
  return QDir(directory_).filePath(QStringLiteral("translation-timing.1.jsonl"));
}

TranslationLedgerFileContent TranslationLedgerFile::read(qint64 wallMillis) const {
  TranslationLedgerFileContent content;
  const QString file = path();
  if (!QFileInfo(file).exists() && !QFileInfo(file).isSymLink()) return content;
  QFile input(file);
  QByteArray bytes;
  bool readable = QFileInfo(file).isFile() && input.open(QIODevice::ReadOnly);
  if (readable) {
    bytes = input.readAll();
    readable = input.error() == QFileDevice::NoError;
  }
  if (!readable) {
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(wallMillis, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    const QString aside = QDir(directory_).filePath(QStringLiteral("translation-timing.unreadable-%1.jsonl").arg(stamp));
    if (QFile::rename(file, aside)) content.setAsidePath = aside;
    return content;
  }
  content.bytes = bytes.size();
  content.endsWithCompleteLine = bytes.isEmpty() || bytes.endsWith('\n');
  for (const QByteArray& line : bytes.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    std::optional<common::Json> decoded = common::parseJson(std::string_view(line.constData(), line.size()));
    if (!decoded || !decoded->is_object()) continue;
    common::Json sanitized = sanitizeTranslationLedgerEvent(*decoded);
    const auto requestId = sanitized.find("requestId");
    if (requestId == sanitized.end() || !requestId->is_string() || requestId->get_ref<const std::string&>().empty())
      continue;
    content.lines.push_back(std::move(sanitized));
  }
  return content;
}

common::Expected<void> TranslationLedgerFile::ensureDirectory() const {
  if (QDir().mkpath(directory_)) return {};
  return fileError(QStringLiteral("could not create the ledger folder"), directory_, QStringLiteral("mkpath failed"));
}

common::Expected<void> TranslationLedgerFile::replace(const QByteArray& content) const {
  if (auto made = ensureDirectory(); !made) return made;
  return common::writeFileAtomically(path(), content);
}

common::Expected<void> TranslationLedgerFile::rotate(const QByteArray& content) const {
  if (auto made = ensureDirectory(); !made) return made;
  if (QFileInfo::exists(path())) {
    QFile::remove(rotatedPath());
    if (!QFile::rename(path(), rotatedPath()))
      return fileError(QStringLiteral("could not rotate"), path(), QStringLiteral("rename failed"));
  }
  return common::writeFileAtomically(path(), content);
}

}  // namespace app
