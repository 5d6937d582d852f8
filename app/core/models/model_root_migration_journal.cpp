#include "app/core/models/model_root_migration_journal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/json.h"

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

const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

QString requireText(const Json& object, const char* key, const char* message) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) fail(message);
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) fail("invalid model migration journal");
  return QString::fromStdString(value->get<std::string>());
}

qint64 truncated(const Json& number) {
  return number.is_number_float() ? static_cast<qint64>(std::trunc(number.get<double>())) : number.get<qint64>();
}

qint64 optionalNumber(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value || value->is_null()) return 0;
  if (!value->is_number()) fail("invalid model migration journal");
  return truncated(*value);
}

QDateTime requireTime(const Json& object, const char* key) {
  const QDateTime time = QDateTime::fromString(requireText(object, key, "invalid model migration journal"), Qt::ISODateWithMs);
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
  entry.stableId = requireText(value, "stableId", kInvalid);
  requireText(value, "category", kInvalid);
  entry.sourcePath = requireText(value, "sourcePath", kInvalid);
  entry.destinationRelativePath = requireText(value, "destinationRelativePath", kInvalid);
  const auto* fingerprints = member(value, "fingerprints");
  if (!fingerprints || !fingerprints->is_array()) fail(kInvalid);
  entry.category = categoryOr(member(value, "category"), std::nullopt);
  for (const auto& item : *fingerprints) {
    constexpr auto kBad = "invalid model file fingerprint";
    if (!item.is_object()) fail(kBad);
    const QString path = requireText(item, "relativePath", kBad);
    const auto* bytes = member(item, "bytes");
    if (path.trimmed().isEmpty() || !bytes || !bytes->is_number()) fail(kBad);
    entry.fingerprints.push_back({path, truncated(*bytes), requireText(item, "sha256", kBad)});
  }
  return entry;
}

ModelResourceRecord resourceRecord(const Json& value) {
  if (!value.is_object()) fail("invalid model migration journal");
  const auto text = [&](const char* key, const char* fallback) {
    const auto* found = member(value, key);
    if (found && found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromLatin1(fallback);
  };
  const auto* included = member(value, "includedInMigration");
  const auto* reason = member(value, "reason");
  return {text("stableId", "unknown"),
          categoryOr(member(value, "category"), ModelResourceCategory::other),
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

}  // namespace

std::optional<double> ModelRootMigrationJournal::progress() const {
  if (totalBytes <= 0) return std::nullopt;
  return std::clamp(static_cast<double>(copiedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
}

ModelRootMigrationJournal ModelRootMigrationJournal::fromJson(const QByteArray& text) {
  const auto parsed = common::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!parsed || !parsed->is_object()) fail("journal is not an object");
  const Json& object = *parsed;
  constexpr auto kInvalid = "invalid model migration journal";
  const auto* schema = member(object, "schema");
  if (!schema || !schema->is_number() || *schema != 1) fail(kInvalid);
  ModelRootMigrationJournal journal;
  journal.transactionId = requireText(object, "transactionId", kInvalid);
  journal.source = requireText(object, "source", kInvalid);
  journal.target = requireText(object, "target", kInvalid);
  journal.staging = requireText(object, "staging", kInvalid);
  const QString phase = requireText(object, "phase", kInvalid);
  const auto* entries = member(object, "sourceEntries");
  if (!entries || !entries->is_array()) fail(kInvalid);
  const auto phaseIndex = indexOf(kPhaseNames, phase.toStdString());
  if (!phaseIndex) fail("unknown migration phase");
  journal.phase = static_cast<ModelRootMigrationPhase>(*phaseIndex);
  if (const auto* inventory = member(object, "resourceInventory"); inventory && inventory->is_array())
    for (const auto& item : *inventory) journal.resourceInventory.push_back(resourceRecord(item));
  for (const auto& item : *entries) journal.sourceEntries.push_back(sourceEntry(item));
  journal.createdAt = requireTime(object, "createdAt");
  journal.updatedAt = requireTime(object, "updatedAt");
  journal.fingerprintManifestPath = optionalText(object, "fingerprintManifestPath");
  journal.errorCode = optionalText(object, "errorCode");
  journal.errorMessage = optionalText(object, "errorMessage");
  journal.copiedBytes = optionalNumber(object, "copiedBytes");
  journal.totalBytes = optionalNumber(object, "totalBytes");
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
    : std::runtime_error(("ModelRootMigrationException(ModelRootMigrationFailure." + failureName(failure) +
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
QString ModelRootMigrationJournalStore::backupFile() const {
  return QDir(folder_).filePath(QStringLiteral("transaction.json.bak"));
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

}  // namespace app
