#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"

namespace app {
namespace {

// Runs history_tool in a child process that kills itself with SIGKILL at the given step.
int runTool(const QStringList& args, QByteArray* out = nullptr) {
  QProcess tool;
  tool.start(qEnvironmentVariable("HISTORY_TOOL"), args);
  tool.waitForFinished(60000);
  if (out) *out = tool.readAllStandardOutput();
  return tool.exitStatus() == QProcess::CrashExit ? -1 : tool.exitCode();
}

QStringList filesUnder(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

// After the next start: every open journal row is finished, every record is active with all its
// files, and no file exists that no record owns.
void expectConverged(const QString& folder) {
  testing::ensureApplication();
  HistoryServiceConfig config;
  config.historyDirectory = folder;  // the folder the tool wrote
  HistoryService service(std::move(config));
  QCoro::waitFor(service.initialize());
  EXPECT_FALSE(service.isDegraded());
  auto& db = *service.database();
  EXPECT_EQ(testing::scalar(db.path(), "SELECT COUNT(*) FROM history_operations WHERE state IN ('prepared','deleting')"), 0);
  EXPECT_EQ(testing::scalar(db.path(), "SELECT COUNT(*) FROM history_records WHERE lifecycle_state != 'active'"), 0);
  QStringList owned;
  for (const auto& id : db.activeRecordIds()) {
    const std::optional<HistoryRecord> record = db.findAny(id);
    for (const auto& asset : record->assets) owned << *service.assetStore()->resolveOwned(asset);
  }
  QStringList onDisk = filesUnder(folder + "/assets");
  onDisk.sort();
  owned.sort();
  EXPECT_EQ(onDisk, owned);
}

TEST(HistoryCrash, EveryInjectedStepConverges) {
  struct Case {
    const char* command;
    const char* step;
  };
  const std::vector<Case> cases{
      {"archive", "archive.recordInserted"}, {"archive", "archive.originalWritten"},
      {"archive", "archive.filesWritten"},   {"archive", "archive.payloadWritten"},
      {"archive", "archive.committed"},      {"update", "update.staged"},
      {"update", "update.committed"},        {"update", "update.cleanup"},
      {"delete", "delete.marked"},           {"delete", "delete.fileRemoved"},
      {"delete", "delete.rowDeleted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    QTemporaryDir dir;
    const QString folder = dir.filePath("history");
    const QString png = dir.filePath("a.png");
    const QString png2 = dir.filePath("b.png");
    testing::writeFile(png, testing::pngBytes(40, 30, 0x123456));
    testing::writeFile(png2, testing::pngBytes(40, 30, 0x654321));
    QString recordId;
    if (QLatin1String(c.command) != QLatin1String("archive")) {
      QByteArray out;
      ASSERT_EQ(runTool({folder, "archive", png}, &out), 0);
      recordId = QString::fromStdString((*common::parseJson(out.toStdString()))["id"].get<std::string>());
    }
    QStringList args{"--kill-at", c.step, folder, c.command};
    if (QLatin1String(c.command) == QLatin1String("archive")) args << png;
    if (QLatin1String(c.command) == QLatin1String("update")) args << recordId << "1" << png2;
    if (QLatin1String(c.command) == QLatin1String("delete")) args << recordId;
    EXPECT_EQ(runTool(args), -1) << "the child did not reach the step";
    expectConverged(folder);
  }
}

}  // namespace
}  // namespace app
