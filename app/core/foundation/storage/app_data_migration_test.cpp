#include "app/core/foundation/storage/app_data_migration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "common/clock.h"
#include "common/json.h"

namespace app {
namespace {

class AppDataMigrationTest : public ::testing::Test {
 protected:
  void write(const QString& relative, const QByteArray& bytes) {
    const QString path = base.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray read(const QString& relative) {
    QFile f(base.filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  bool exists(const QString& relative) { return QFileInfo::exists(base.filePath(relative)); }
  QStringList leftovers() {
    QStringList out;
    QDirIterator it(base.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (f.endsWith(".migration.tmp") || f.endsWith(".quorvel-migrated.tmp")) out.append(f);
    }
    return out;
  }
  QStringList batches() {
    return QDir(base.filePath("Tolvane/history/.migration-conflicts")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }
  QString run() {
    clock.advance(1000);
    return migration.ensureHistoryDirectory(base.path());
  }

  QTemporaryDir base;
  common::ManualClock clock;
  AppDataMigration migration{&clock};
};

TEST_F(AppDataMigrationTest, NoEarlierFolder) {
  EXPECT_EQ(run(), base.filePath("Tolvane/history"));
  EXPECT_TRUE(QFileInfo(base.filePath("Tolvane/history")).isDir());
  EXPECT_FALSE(exists("Tolvane/history/.quorvel-migrated"));
}

TEST_F(AppDataMigrationTest, ConflictThenResolved) {
  write("Quorvel/history/history.db", "db-old");
  write("Quorvel/history/assets/a/1.png", "png-1");
  write("Quorvel/history/same.txt", "same");
  write("Tolvane/history/same.txt", "same");
  write("Tolvane/history/history.db", "db-new");

  run();
  EXPECT_EQ(read("Tolvane/history/assets/a/1.png"), "png-1");
  EXPECT_EQ(read("Tolvane/history/history.db"), "db-new");  // never replaced
  EXPECT_FALSE(exists("Tolvane/history/.quorvel-migrated"));
  ASSERT_EQ(batches().size(), 1);
  const QString batch = batches().front();
  EXPECT_EQ(read("Tolvane/history/.migration-conflicts/" + batch + "/history.db"), "db-old");
  EXPECT_FALSE(exists("Tolvane/history/.migration-conflicts/" + batch + "/same.txt"));
  const auto json = common::parseJson(read("Tolvane/history/.migration-conflicts.json").toStdString());
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(common::writeJson(*json), common::writeJson(common::Json{
                                          {"source", base.filePath("Quorvel/history").toStdString()},
                                          {"conflicts", {"history.db"}},
                                          {"batch", batch.toLongLong()}}));
  EXPECT_TRUE(leftovers().isEmpty());

  // The same conflict again: recorded already, so no new batch.
  run();
  EXPECT_EQ(batches().size(), 1);
  EXPECT_FALSE(exists("Tolvane/history/.quorvel-migrated"));
  // A changed earlier version is a new conflict and gets a new batch.
  write("Quorvel/history/history.db", "db-older");
  run();
  EXPECT_EQ(batches().size(), 2);

  // Resolved: the next run writes the marker and drops the listing.
  write("Tolvane/history/history.db", "db-older");
  run();
  EXPECT_EQ(read("Tolvane/history/.quorvel-migrated"), "source=" + base.filePath("Quorvel/history").toUtf8() + "\n");
  EXPECT_FALSE(exists("Tolvane/history/.migration-conflicts.json"));
  EXPECT_EQ(batches().size(), 2);  // earlier conflict copies stay
  EXPECT_TRUE(leftovers().isEmpty());

  // With the marker, new earlier files are not copied.
  write("Quorvel/history/late.txt", "late");
  run();
  EXPECT_FALSE(exists("Tolvane/history/late.txt"));
}

TEST_F(AppDataMigrationTest, LinksArePassedOver) {
  write("outside.txt", "secret");
  write("Quorvel/history/real.txt", "real");
  QDir().mkpath(base.filePath("Quorvel/history"));
  QFile::link(base.filePath("outside.txt"), base.filePath("Quorvel/history/link.txt"));
  QFile::link(base.path(), base.filePath("Quorvel/history/dirlink"));
  run();
  EXPECT_EQ(read("Tolvane/history/real.txt"), "real");
  EXPECT_FALSE(exists("Tolvane/history/link.txt"));
  EXPECT_FALSE(exists("Tolvane/history/dirlink"));
  EXPECT_TRUE(exists("Tolvane/history/.quorvel-migrated"));
}

}  // namespace
}  // namespace app
