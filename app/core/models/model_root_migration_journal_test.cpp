#include "app/core/models/model_root_migration_journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace app
