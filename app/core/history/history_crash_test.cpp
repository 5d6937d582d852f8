#include <gtest/gtest.h>

#include <cstdio>

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

constexpr int kCrashed = -1;

// Runs history_tool in a child process (which may kill itself with SIGKILL at a --kill-at step).
int runTool(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
  QProcess tool;
  tool.start(qEnvironmentVariable("HISTORY_TOOL"), args);
  if (!tool.waitForFinished(60000)) {
    ADD_FAILURE() << "history_tool " << args.join(' ').toStdString()
                  << " did not end: " << tool.errorString().toStdString();
  }
  if (out) *out = tool.readAllStandardOutput();
  if (err) *err = tool.readAllStandardError();
  return tool.exitStatus() == QProcess::CrashExit ? kCrashed : tool.exitCode();
}

QString archiveOne(const QString& folder, const QString& png) {
  QByteArray out;
  EXPECT_EQ(runTool({folder, "archive", png}, &out), 0);
  const auto parsed = common::parseJson(out.toStdString());
  return parsed ? QString::fromStdString((*parsed)["id"].get<std::string>()) : QString();
}

// Noise does not compress: the files take long enough to write for kills to land inside.
QByteArray noisePng(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = random.generate();
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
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
  common::waitForTask(service.initialize());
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
      {"archive", "archive.recordInserted"}, {"archive", "archive.journalled"},
      {"archive", "archive.originalWritten"}, {"archive", "archive.filesWritten"},
      {"archive", "archive.payloadWritten"},  {"archive", "archive.committed"},
      {"update", "update.journalled"},        {"update", "update.fileWritten"},
      {"update", "update.staged"},            {"update", "update.committed"},
      {"update", "update.cleanup"},           {"delete", "delete.marked"},
      {"delete", "delete.fileRemoved"},       {"delete", "delete.rowDeleted"},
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
      recordId = archiveOne(folder, png);
      ASSERT_FALSE(recordId.isEmpty());
    }
    QStringList args{"--kill-at", c.step, folder, c.command};
    if (QLatin1String(c.command) == QLatin1String("archive")) args << png;
    if (QLatin1String(c.command) == QLatin1String("update")) args << recordId << "1" << png2;
    if (QLatin1String(c.command) == QLatin1String("delete")) args << recordId;
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(runTool(args, &out, &err), kCrashed)
        << "the child did not reach the step; it printed: " << out.toStdString() << err.toStdString();
    expectConverged(folder);
  }
}

// SIGKILL at random moments of updates and deletes of large images (not only at the named
// steps): whatever a kill interrupts, the next start leaves every record whole and no stray file.
TEST(HistoryCrash, KillsAtRandomMomentsOfUpdatesAndDeletesConverge) {
  QTemporaryDir dir;
  const QString before = dir.filePath("before.png");
  const QString after = dir.filePath("after.png");
  testing::writeFile(before, noisePng(1200, 900, 1));
  testing::writeFile(after, noisePng(1200, 900, 2));

  // How long each command takes after the history has started: the window the kills aim at.
  const auto timed = [](const QStringList& args) {
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTool(args), 0);
    return clock.elapsed();
  };
  const QString probe = dir.filePath("probe");
  const QString probeId = archiveOne(probe, before);
  ASSERT_FALSE(probeId.isEmpty());
  const qint64 startUp = timed({probe, "init"});
  qint64 update = std::max<qint64>(10, timed({probe, "update", probeId, "1", after}) - startUp);
  qint64 remove = std::max<qint64>(10, timed({probe, "delete", probeId}) - startUp);

  QRandomGenerator random(18);
  int runs = 0;
  int kills = 0;
  int inside = 0;  // kills that left the command's journal row open
  for (const char* command : {"update", "delete"}) {
    const bool isUpdate = QLatin1String(command) == QLatin1String("update");
    // A run the timer missed ended within its delay: the command's window is at most that long.
    // On a busy machine the first measure runs long, so the window narrows as the runs show it,
    // and the runs go on (to a limit) until enough kills have landed inside the writes.
    qint64& window = isUpdate ? update : remove;
    int commandRuns = 0;
    int commandInside = 0;
    while (commandRuns < 12 || (commandInside <= commandRuns / 4 && commandRuns < 36)) {
      SCOPED_TRACE(QString("%1 run %2").arg(command).arg(commandRuns).toStdString());
      const QString folder = dir.filePath(QString("%1-%2").arg(command).arg(commandRuns));
      const QString id = archiveOne(folder, before);
      ASSERT_FALSE(id.isEmpty());
      const int delay = int(random.bounded(window));
      QStringList args{"--kill-after-ms", QString::number(delay), folder, command, id};
      if (isUpdate) args << "1" << after;
      ++runs;
      ++commandRuns;
      if (runTool(args) == kCrashed) {
        ++kills;
        const bool open = testing::scalar(folder + "/history.db",
                                          "SELECT COUNT(*) FROM history_operations WHERE state IN "
                                          "('prepared','deleting','cleanup')") > 0;
        inside += open;
        commandInside += open;
      } else {
        window = std::max<qint64>(10, delay);
      }
      expectConverged(folder);
    }
  }
  std::printf("[  KILLS   ] %d of %d runs killed, %d inside a journalled write (update %lld ms, delete %lld ms)\n", kills,
              runs, inside, static_cast<long long>(update), static_cast<long long>(remove));
  EXPECT_GT(inside, runs / 4) << "too few kills landed inside the writes: the timing needs a look";
}

TEST(HistoryTool, ExitsNonZeroWithTheErrorOnAGarbageDatabase) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("history");
  ASSERT_TRUE(QDir().mkpath(folder));
  testing::writeFile(folder + "/history.db", QByteArray(4096, 'x'));
  for (const QStringList& command : {QStringList{"init"}, QStringList{"query", "text"}}) {
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTool(QStringList{folder} + command, nullptr, &err), 1);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(err.startsWith("history_tool: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("not a database")) << err.toStdString();
  }
}

}  // namespace
}  // namespace app
