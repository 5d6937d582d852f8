#include "app/core/models/roots/model_root_migration_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/json.h"
#include "common/json_fields.h"
#include "common/uuid.h"
#include "common/field_changes.h"

namespace app {

namespace {

using common::Json;

constexpr std::array<const char*, 8> kPhaseNames = {"requested", "copying",        "verified", "promoted",
                                                    "committed", "cleanupPending", "done",     "failed"};
constexpr std::array<const char*, 5> kCategoryNames = {"ocr", "search", "translation", "engine", "other"};

[[noreturn]] void fail(const char* message) { throw ModelRootMigrationFormatError(message); }

template <std::size_t N>
std::optional<int> indexOf(const std::array<const char*, N>& names, const std::string& name) {
  const auto found = std::find_if(names.begin(), names.end(), [&](const char* n) { return name == n; });
  if (found == names.end()) return std::nullopt;
  return static_cast<int>(found - names.begin());
}

QString requireText(const std::optional<QString>& text, const char* message) {
  if (!text) fail(message);
  return *text;
}

std::optional<QString> optionalText(const Json* value) {
  if (!value) return std::nullopt;
  if (!value->is_string()) fail("invalid model migration journal");
  return QString::fromStdString(value->get<std::string>());
}

qint64 truncated(const Json& number) {
  return number.is_number_float() ? static_cast<qint64>(std::trunc(number.get<double>())) : number.get<qint64>();
}

qint64 optionalNumber(const Json* value) {
  if (!value) return 0;
  if (!value->is_number()) fail("invalid model migration journal");
  return truncated(*value);
}

QDateTime requireTime(const std::optional<QString>& text) {
  const QDateTime time = QDateTime::fromString(requireText(text, "invalid model migration journal"), Qt::ISODateWithMs);
  if (!time.isValid()) fail("invalid model migration journal");
  return time;
}

ModelResourceCategory categoryOr(const Json* value, std::optional<ModelResourceCategory> fallback) {
  const auto index = value && value->is_string() ? indexOf(kCategoryNames, value->get<std::string>()) : std::nullopt;
  if (index) return static_cast<ModelResourceCategory>(*index);
  if (!fallback) fail("unknown model category");
  return *fallback;
}

ModelRootMigrationSourceEntry sourceEntry(const Json& value) {
  constexpr auto kInvalid = "invalid model migration source entry";
  if (!value.is_object()) fail(kInvalid);
  ModelRootMigrationSourceEntry entry;
  entry.stableId = requireText(common::textOf(value, "stableId"), kInvalid);
  requireText(common::textOf(value, "category"), kInvalid);
  entry.sourcePath = requireText(common::textOf(value, "sourcePath"), kInvalid);
  entry.destinationRelativePath = requireText(common::textOf(value, "destinationRelativePath"), kInvalid);
  const auto* fingerprints = common::memberOf(value, "fingerprints");
  if (!fingerprints || !fingerprints->is_array()) fail(kInvalid);
  entry.category = categoryOr(common::memberOf(value, "category"), std::nullopt);
  for (const auto& item : *fingerprints) {
    constexpr auto kBad = "invalid model file fingerprint";
    if (!item.is_object()) fail(kBad);
    const QString path = requireText(common::textOf(item, "relativePath"), kBad);
    const auto* bytes = common::memberOf(item, "bytes");
    if (path.trimmed().isEmpty() || !bytes || !bytes->is_number()) fail(kBad);
    entry.fingerprints.push_back({path, truncated(*bytes), requireText(common::textOf(item, "sha256"), kBad)});
  }
  return entry;
}

ModelResourceRecord resourceRecord(const Json& value) {
  if (!value.is_object()) fail("invalid model migration journal");
  const auto text = [&](const char* key, const char* fallback) {
    return common::textOf(value, key).value_or(QString::fromLatin1(fallback));
  };
  const auto* included = common::memberOf(value, "includedInMigration");
  const auto* reason = common::memberOf(value, "reason");
  return {text("stableId", "unknown"),
          categoryOr(common::memberOf(value, "category"), ModelResourceCategory::other),
          text("path", ""),
          text("relativePath", ""),
          !(included && included->is_boolean() && !included->get<bool>()),
          reason && reason->is_string() ? std::optional<QString>(QString::fromStdString(reason->get<std::string>()))
                                        : std::nullopt};
}

std::optional<ModelRootMigrationJournal> decodeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ModelRootMigrationFormatError(("cannot read " + path + ": " + file.errorString()).toStdString());
  return ModelRootMigrationJournal::fromJson(file.readAll());
}

std::string utf8(const QString& text) { return text.toStdString(); }

Json resourceJson(const ModelResourceRecord& record) {
  Json object = Json::object();
  object["stableId"] = utf8(record.stableId);
  object["category"] = utf8(categoryName(record.category));
  object["path"] = utf8(record.path);
  object["relativePath"] = utf8(record.relativePath);
  object["includedInMigration"] = record.includedInMigration;
  if (record.reason) object["reason"] = utf8(*record.reason);
  return object;
}

QByteArray compact(const Json& value) { return QByteArray::fromStdString(common::writeJson(value)); }

void removeIfPresent(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path)) throw std::runtime_error(("cannot delete " + path).toStdString());
}

void renameOrThrow(const QString& from, const QString& to) {
  if (!QFile::rename(from, to)) throw std::runtime_error(("cannot rename " + from + " to " + to).toStdString());
}

void writeFlushed(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush() ||
      ::fsync(file.handle()) != 0)
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}

}  // namespace

QString phaseName(ModelRootMigrationPhase phase) {
  return QString::fromLatin1(kPhaseNames.at(static_cast<std::size_t>(phase)));
}

QString categoryName(ModelResourceCategory category) {
  return QString::fromLatin1(kCategoryNames.at(static_cast<std::size_t>(category)));
}

QString newTransactionId() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return QString::number(micros) + QLatin1Char('-') + common::uuidV4();
}

QString migrationTimeText(const QDateTime& time) {
  // QDateTime keeps milliseconds, so the optional microsecond digits never arise when writing.
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json fingerprintEntriesJson(const std::vector<ModelRootMigrationSourceEntry>& entries) {
  Json array = Json::array();
  for (const auto& entry : entries) {
    Json object = Json::object();
    object["stableId"] = utf8(entry.stableId);
    object["category"] = utf8(categoryName(entry.category));
    object["sourcePath"] = utf8(entry.sourcePath);
    object["destinationRelativePath"] = utf8(entry.destinationRelativePath);
    Json fingerprints = Json::array();
    for (const auto& fingerprint : entry.fingerprints) {
      Json item = Json::object();
      item["relativePath"] = utf8(fingerprint.relativePath);
      item["bytes"] = fingerprint.bytes;
      item["sha256"] = utf8(fingerprint.sha256);
      fingerprints.push_back(std::move(item));
    }
    object["fingerprints"] = std::move(fingerprints);
    array.push_back(std::move(object));
  }
  return array;
}

std::optional<double> ModelRootMigrationJournal::progress() const {
  if (totalBytes <= 0) return std::nullopt;
  return std::clamp(static_cast<double>(copiedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

ModelRootMigrationJournal ModelRootMigrationJournal::copyWith(Change change) const {
  using common::applyChange;
  ModelRootMigrationJournal next = *this;
  applyChange(next.phase, change.phase);
  applyChange(next.sourceEntries, std::move(change.sourceEntries));
  applyChange(next.fingerprintManifestPath, std::move(change.fingerprintManifestPath));
  if (change.clearError) {
    next.errorCode.reset();
    next.errorMessage.reset();
  } else {
    applyChange(next.errorCode, std::move(change.errorCode));
    applyChange(next.errorMessage, std::move(change.errorMessage));
  }
  applyChange(next.copiedBytes, change.copiedBytes);
  applyChange(next.totalBytes, change.totalBytes);
  next.updatedAt = QDateTime::currentDateTimeUtc();
  return next;
}

QByteArray ModelRootMigrationJournal::toJson() const {
  Json object = Json::object();
  object["schema"] = 1;
  object["transactionId"] = utf8(transactionId);
  object["source"] = utf8(source);
  object["target"] = utf8(target);
  object["staging"] = utf8(staging);
  object["phase"] = utf8(phaseName(phase));
  object["sourceEntries"] = fingerprintEntriesJson(sourceEntries);
  Json inventory = Json::array();
  for (const auto& record : resourceInventory) inventory.push_back(resourceJson(record));
  object["resourceInventory"] = std::move(inventory);
  object["createdAt"] = utf8(migrationTimeText(createdAt));
  object["updatedAt"] = utf8(migrationTimeText(updatedAt));
  if (fingerprintManifestPath) object["fingerprintManifestPath"] = utf8(*fingerprintManifestPath);
  if (errorCode) object["errorCode"] = utf8(*errorCode);
  if (errorMessage) object["errorMessage"] = utf8(*errorMessage);
  object["cleanupPending"] = phase == ModelRootMigrationPhase::cleanupPending;
  object["copiedBytes"] = copiedBytes;
  object["totalBytes"] = totalBytes;
  return compact(object);
}

ModelRootMigrationJournal ModelRootMigrationJournal::fromJson(const QByteArray& text) {
  const auto parsed = common::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!parsed || !parsed->is_object()) fail("journal is not an object");
  const Json& object = *parsed;
  constexpr auto kInvalid = "invalid model migration journal";
  const auto* schema = common::memberOf(object, "schema");
  if (!schema || !schema->is_number() || *schema != 1) fail(kInvalid);
  ModelRootMigrationJournal journal;
  journal.transactionId = requireText(common::textOf(object, "transactionId"), kInvalid);
  journal.source = requireText(common::textOf(object, "source"), kInvalid);
  journal.target = requireText(common::textOf(object, "target"), kInvalid);
  journal.staging = requireText(common::textOf(object, "staging"), kInvalid);
  const QString phase = requireText(common::textOf(object, "phase"), kInvalid);
  const auto* entries = common::memberOf(object, "sourceEntries");
  if (!entries || !entries->is_array()) fail(kInvalid);
  const auto phaseIndex = indexOf(kPhaseNames, phase.toStdString());
  if (!phaseIndex) fail("unknown migration phase");
  journal.phase = static_cast<ModelRootMigrationPhase>(*phaseIndex);
  if (const auto* inventory = common::memberOf(object, "resourceInventory"); inventory && inventory->is_array())
    for (const auto& item : *inventory) journal.resourceInventory.push_back(resourceRecord(item));
  for (const auto& item : *entries) journal.sourceEntries.push_back(sourceEntry(item));
  journal.createdAt = requireTime(common::textOf(object, "createdAt"));
  journal.updatedAt = requireTime(common::textOf(object, "updatedAt"));
  journal.fingerprintManifestPath = optionalText(common::givenMemberOf(object, "fingerprintManifestPath"));
  journal.errorCode = optionalText(common::givenMemberOf(object, "errorCode"));
  journal.errorMessage = optionalText(common::givenMemberOf(object, "errorMessage"));
  journal.copiedBytes = optionalNumber(common::givenMemberOf(object, "copiedBytes"));
  journal.totalBytes = optionalNumber(common::givenMemberOf(object, "totalBytes"));
  return journal;
}

QString failureName(ModelRootMigrationFailure failure) {
  static const std::array<const char*, 15> names = {
      "invalidNesting",     "sourceNotDirectory", "targetNotDirectory",       "targetNotEmpty",
      "sourceIsLink",       "targetIsLink",       "unsafeRoot",               "sourceChanged",
      "destinationConflict", "verificationFailed", "copyFailed",               "configurationWriteFailed",
      "journalWriteFailed", "diskSpaceInsufficient", "journalCorrupt"};
  return QString::fromLatin1(names.at(static_cast<std::size_t>(failure)));
}

ModelRootMigrationException::ModelRootMigrationException(ModelRootMigrationFailure failure,
                                                         std::optional<QString> path, std::exception_ptr cause)
    : CodedFailure(TextOnly{}, QStringLiteral("MODEL_ROOT_MIGRATION_FAILED"),
                   ("ModelRootMigrationException(ModelRootMigrationFailure." + failureName(failure) +
                    (path ? ", " + *path : QString()) + ")")
                       .toStdString()),
      failure_(failure),
      path_(std::move(path)),
      cause_(std::move(cause)) {}

ModelRootMigrationJournalStore ModelRootMigrationJournalStore::open(const QString& applicationSupportDirectory) {
  const QString base = applicationSupportDirectory.isEmpty() ? QDir::tempPath() : applicationSupportDirectory;
  return ModelRootMigrationJournalStore(QFileInfo(QDir(base).filePath(QStringLiteral("Tolvane/model-migration"))).absoluteFilePath());
}

QString ModelRootMigrationJournalStore::journalFile() const { return QDir(folder_).filePath(QStringLiteral("transaction.json")); }
QString ModelRootMigrationJournalStore::tempFile() const {
  return QDir(folder_).filePath(QStringLiteral("transaction.json.tmp"));
}
QString ModelRootMigrationJournalStore::backupFile() const {
  return QDir(folder_).filePath(QStringLiteral("transaction.json.bak"));
}
QString ModelRootMigrationJournalStore::lockFile() const { return QDir(folder_).filePath(QStringLiteral("transaction.lock")); }

QString ModelRootMigrationJournalStore::fingerprintFile(const QString& transactionId) const {
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
  return QDir(folder_).filePath(QStringLiteral("fingerprints/") + QString(transactionId).replace(unsafe, QStringLiteral("_")) +
                                QStringLiteral(".json"));
}

void ModelRootMigrationJournalStore::ensureReady() const {
  if (!QDir().mkpath(folder_)) throw std::runtime_error(("Cannot create the migration journal folder " + folder_).toStdString());
}

std::optional<ModelRootMigrationJournal> ModelRootMigrationJournalStore::load() const {
  ensureReady();
  const QString journal = journalFile();
  const QString backup = backupFile();
  std::exception_ptr journalError;
  if (QFile::exists(journal)) {
    try {
      return decodeFile(journal);
    } catch (const ModelRootMigrationFormatError&) {
      journalError = std::current_exception();
    }
  }
  if (QFile::exists(backup)) {
    try {
      auto restored = decodeFile(backup);
      if (!QFile::exists(journal) && !QFile::copy(backup, journal))
        throw ModelRootMigrationFormatError(("cannot copy " + backup + " to " + journal).toStdString());
      return restored;
    } catch (const ModelRootMigrationFormatError&) {
      throw ModelRootMigrationException(ModelRootMigrationFailure::journalCorrupt, journal,
                                        journalError ? journalError : std::current_exception());
    }
  }
  if (journalError) throw ModelRootMigrationException(ModelRootMigrationFailure::journalCorrupt, journal, journalError);
  return std::nullopt;
}

void ModelRootMigrationJournalStore::replaceFile(const QString& path, const QByteArray& bytes) const {
  const QString temporary = path + QStringLiteral(".tmp");
  const QString backup = path + QStringLiteral(".bak");
  const auto point = [&](std::string_view name) {
    if (faultHook_) faultHook_(name);
  };
  try {
    writeFlushed(temporary, bytes);
    point("journal.tmpWritten");
    removeIfPresent(backup);
    if (QFile::exists(path)) renameOrThrow(path, backup);
    point("journal.backedUp");
    if (!QFile::rename(temporary, path)) {
      if (!QFile::exists(path) && QFile::exists(backup)) QFile::rename(backup, path);
      throw std::runtime_error(("cannot rename " + temporary + " to " + path).toStdString());
    }
    removeIfPresent(backup);
  } catch (...) {
    QFile::remove(temporary);
    throw ModelRootMigrationException(ModelRootMigrationFailure::journalWriteFailed, path, std::current_exception());
  }
}

void ModelRootMigrationJournalStore::save(const ModelRootMigrationJournal& journal) const {
  ensureReady();
  replaceFile(journalFile(), journal.toJson());
}

void ModelRootMigrationJournalStore::saveFingerprintManifest(const ModelRootMigrationJournal& journal) const {
  const QString manifest = fingerprintFile(journal.transactionId);
  if (!QDir().mkpath(QFileInfo(manifest).path()))
    throw ModelRootMigrationException(ModelRootMigrationFailure::journalWriteFailed, manifest);
  Json object = Json::object();
  object["schema"] = 1;
  object["transactionId"] = journal.transactionId.toStdString();
  object["sourceEntries"] = fingerprintEntriesJson(journal.sourceEntries);
  replaceFile(manifest, compact(object));
}

std::unique_ptr<ModelRootMigrationLock> ModelRootMigrationJournalStore::acquireLock() const {
  ensureReady();
  const QString path = lockFile();
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), ("cannot open " + path).toStdString());
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::system_error(error, std::generic_category(), ("cannot lock " + path).toStdString());
  }
  return std::make_unique<ModelRootMigrationLock>(fd);
}

ModelRootMigrationLock::~ModelRootMigrationLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock as well
}

void ModelRootMigrationLock::release() {
  if (fd_ < 0) return;
  const int unlocked = ::flock(fd_, LOCK_UN);
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  if (unlocked != 0) throw std::system_error(error, std::generic_category(), "cannot unlock the migration lock");
}

}  // namespace app
