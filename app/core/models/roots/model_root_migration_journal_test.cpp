#include "app/core/models/roots/model_root_migration_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <system_error>

namespace app {
namespace {

QByteArray journal(const QByteArray& phase, const QByteArray& extra = {}) {
  return R"({"schema":1,"transactionId":"t","source":"/a","target":"/b","staging":"/b.staging","phase":")" + phase +
         R"(","sourceEntries":[{"stableId":"active-model-root","category":"ocr","sourcePath":"/a",)"
         R"("destinationRelativePath":".","fingerprints":[{"relativePath":"x\\det.onnx","bytes":10.7,"sha256":"ab"}]}],)"
         R"("resourceInventory":[{"stableId":"det"},{"includedInMigration":false,"category":"nope"}],)"
         R"("createdAt":"2025-03-01T08:15:30.123Z","updatedAt":"2025-03-01T08:15:30.123456Z",)"
         R"("cleanupPending":false,"copiedBytes":10.9,"totalBytes":20)" +
         extra + "}";
}

QString decodeError(const QByteArray& text) {
  try {
    ModelRootMigrationJournal::fromJson(text);
  } catch (const ModelRootMigrationFormatError& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

TEST(ModelRootMigrationJournal, DecodesStrictFrameAndLenientInventory) {
  const auto decoded = ModelRootMigrationJournal::fromJson(journal("copying"));
  EXPECT_EQ(decoded.phase, ModelRootMigrationPhase::copying);
  EXPECT_EQ(decoded.copiedBytes, 10);
  EXPECT_EQ(decoded.progress(), 0.5);
  ASSERT_EQ(decoded.sourceEntries.size(), 1u);
  EXPECT_EQ(decoded.sourceEntries[0].fingerprints[0].bytes, 10);
  ASSERT_EQ(decoded.resourceInventory.size(), 2u);
  EXPECT_TRUE(decoded.resourceInventory[0].includedInMigration);
  EXPECT_FALSE(decoded.resourceInventory[1].includedInMigration);
  EXPECT_EQ(decoded.resourceInventory[1].stableId, "unknown");
  EXPECT_EQ(decoded.resourceInventory[1].category, ModelResourceCategory::other);

  EXPECT_EQ(decodeError("[]"), "journal is not an object");
  EXPECT_EQ(decodeError(journal("Copying")), "unknown migration phase");
  EXPECT_EQ(decodeError(QByteArray(journal("done")).replace(R"("schema":1)", R"("schema":2)")),
            "invalid model migration journal");
  EXPECT_EQ(decodeError(QByteArray(journal("done")).replace(R"("category":"ocr")", R"("category":"models")")),
            "unknown model category");
  EXPECT_EQ(decodeError(QByteArray(journal("done")).replace(R"("relativePath":"x\\det.onnx")", R"("relativePath":" ")")),
            "invalid model file fingerprint");
  EXPECT_EQ(decodeError(QByteArray(journal("done")).replace("2025-03-01T08:15:30.123Z", "yesterday")),
            "invalid model migration journal");
}

TEST(ModelRootMigrationJournal, StoreFallsBackToTheBackup) {
  QTemporaryDir dir;
  ModelRootMigrationJournalStore store(dir.filePath("journal"));
  EXPECT_FALSE(store.load());
  EXPECT_TRUE(QDir(store.folder()).exists());

  const auto put = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  };
  put(store.journalFile(), "{broken");
  put(store.backupFile(), journal("verified"));
  EXPECT_EQ(store.load()->phase, ModelRootMigrationPhase::verified);
  QFile broken(store.journalFile());
  ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
  EXPECT_EQ(broken.readAll(), "{broken");  // left in place

  put(store.backupFile(), "{also broken");
  try {
    store.load();
    ADD_FAILURE() << "two broken journals loaded";
  } catch (const ModelRootMigrationException& error) {
    EXPECT_EQ(error.failure(), ModelRootMigrationFailure::journalCorrupt);
    EXPECT_EQ(QString::fromUtf8(error.what()),
              "ModelRootMigrationException(ModelRootMigrationFailure.journalCorrupt, " + store.journalFile() + ")");
    try {
      std::rethrow_exception(error.cause());
    } catch (const ModelRootMigrationFormatError& cause) {
      EXPECT_STREQ(cause.what(), "journal is not an object");  // the main file's error
    }
  }
}

ModelRootMigrationJournal sample() {
  auto journal = ModelRootMigrationJournal::fromJson(::app::journal("copying"));
  journal.createdAt = QDateTime::fromString("2025-03-01T08:15:30.123Z", Qt::ISODateWithMs);
  journal.updatedAt = journal.createdAt;
  return journal;
}

TEST(ModelRootMigrationJournal, WritesTheFileFormAndCopiesWithChanges) {
  auto journal = sample();
  journal.resourceInventory = {{"det", ModelResourceCategory::ocr, "/a/det", "./det", false, "why"}};
  journal.errorCode = "copyFailed";
  EXPECT_EQ(journal.toJson().toStdString(),
            R"({"schema":1,"transactionId":"t","source":"/a","target":"/b","staging":"/b.staging","phase":"copying",)"
            R"("sourceEntries":[{"stableId":"active-model-root","category":"ocr","sourcePath":"/a",)"
            R"("destinationRelativePath":".","fingerprints":[{"relativePath":"x\\det.onnx","bytes":10,"sha256":"ab"}]}],)"
            R"("resourceInventory":[{"stableId":"det","category":"ocr","path":"/a/det","relativePath":"./det",)"
            R"("includedInMigration":false,"reason":"why"}],"createdAt":"2025-03-01T08:15:30.123Z",)"
            R"("updatedAt":"2025-03-01T08:15:30.123Z","errorCode":"copyFailed","cleanupPending":false,)"
            R"("copiedBytes":10,"totalBytes":20})");
  const auto reread = ModelRootMigrationJournal::fromJson(journal.toJson());
  EXPECT_EQ(reread.toJson(), journal.toJson());

  const auto kept = journal.copyWith({.phase = ModelRootMigrationPhase::cleanupPending});
  EXPECT_EQ(kept.errorCode, "copyFailed") << "an absent argument keeps the error";
  EXPECT_GT(kept.updatedAt, journal.updatedAt);
  EXPECT_TRUE(kept.toJson().contains(R"("cleanupPending":true)"));
  const auto cleared = journal.copyWith({.errorCode = QString("ignored"), .clearError = true});
  EXPECT_FALSE(cleared.errorCode);
  EXPECT_FALSE(cleared.errorMessage);
  EXPECT_EQ(cleared.createdAt, journal.createdAt);

  const QString id = newTransactionId();
  EXPECT_TRUE(QRegularExpression("^[0-9]{16,}-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(id)
                  .hasMatch())
      << id.toStdString();
}

TEST(ModelRootMigrationJournal, SaveKeepsOneCompleteJournalAndWritesTheManifest) {
  QTemporaryDir dir;
  ModelRootMigrationJournalStore store(dir.filePath("journal"));
  auto journal = sample();
  store.save(journal);
  EXPECT_EQ(store.load()->toJson(), journal.toJson());
  EXPECT_FALSE(QFile::exists(store.tempFile()));
  EXPECT_FALSE(QFile::exists(store.backupFile()));

  // Stopped after the old journal became the backup: the backup is read and put back.
  std::vector<std::string> points;
  store.setFaultHook([&](std::string_view point) {
    points.emplace_back(point);
    if (point == "journal.backedUp") throw std::runtime_error("stopped");
  });
  auto next = journal.copyWith({.phase = ModelRootMigrationPhase::verified});
  try {
    store.save(next);
    ADD_FAILURE() << "the stop did not surface";
  } catch (const ModelRootMigrationException& error) {
    EXPECT_EQ(error.failure(), ModelRootMigrationFailure::journalWriteFailed);
  }
  EXPECT_EQ(points, (std::vector<std::string>{"journal.tmpWritten", "journal.backedUp"}));
  EXPECT_FALSE(QFile::exists(store.tempFile()));
  EXPECT_EQ(store.load()->phase, ModelRootMigrationPhase::copying);
  EXPECT_TRUE(QFile::exists(store.journalFile()));
  store.setFaultHook({});

  // A save whose final rename fails (the journal name is taken by a folder) leaves the last journal readable.
  QFile::remove(store.journalFile());
  QFile::remove(store.backupFile());
  ASSERT_TRUE(QDir().mkpath(store.journalFile() + "/blocker"));
  EXPECT_THROW(store.save(next), ModelRootMigrationException);
  EXPECT_FALSE(QFile::exists(store.tempFile()));
  QDir(store.journalFile()).removeRecursively();

  journal.transactionId = "17/00 x:y";
  store.saveFingerprintManifest(journal);
  EXPECT_EQ(store.fingerprintFile(journal.transactionId), dir.filePath("journal/fingerprints/17_00_x_y.json"));
  QFile manifest(store.fingerprintFile(journal.transactionId));
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  EXPECT_EQ(manifest.readAll().toStdString(),
            R"({"schema":1,"transactionId":"17/00 x:y","sourceEntries":[{"stableId":"active-model-root",)"
            R"("category":"ocr","sourcePath":"/a","destinationRelativePath":".","fingerprints":[{"relativePath":)"
            R"("x\\det.onnx","bytes":10,"sha256":"ab"}]}]})");
}

TEST(ModelRootMigrationJournal, LockIsExclusiveUntilReleased) {
  QTemporaryDir dir;
  ModelRootMigrationJournalStore store(dir.filePath("journal"));
  auto lock = store.acquireLock();
  EXPECT_THROW(store.acquireLock(), std::system_error);
  lock->release();
  EXPECT_TRUE(QFile::exists(store.lockFile())) << "the lock file stays";
  auto again = store.acquireLock();
  EXPECT_TRUE(again);
}

}  // namespace
}  // namespace app
