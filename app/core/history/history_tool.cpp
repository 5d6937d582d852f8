// history_tool: inspect and drive a history folder from the command line.
//   history_tool [--kill-at STEP | --kill-after-ms MS] FOLDER init
//   history_tool [--kill-at STEP] FOLDER archive PNG [TITLE]
//   history_tool [--kill-at STEP] FOLDER update RECORD_ID EXPECTED_REVISION PNG
//   history_tool [--kill-at STEP] FOLDER query [TEXT]
//   history_tool [--kill-at STEP] FOLDER delete RECORD_ID...
// --kill-at ends the process with SIGKILL when a write reaches the named step; --kill-after-ms ends it
// that long after the history has started, wherever the command then is (fault-injection tests).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_record_messages.h"
#include "app/core/history/history_save_message.h"
#include "common/wait_for_task.h"

namespace {

void print(const common::Json& value) { std::printf("%s\n", common::writeJson(value).c_str()); }

// Each command is its own coroutine with its locals at function scope: GCC 12 mis-destroys
// non-trivial locals declared in a nested block of a coroutine around a co_await.
QCoro::Task<int> initCommand(app::HistoryService& service) {
  co_await service.initialize();
  print(common::Json{{"userVersion", service.database()->userVersion()},
                     {"ftsAvailable", service.database()->ftsAvailable()},
                     {"degraded", service.isDegraded()}});
  co_return 0;
}

QCoro::Task<int> archiveCommand(app::HistoryService& service, const QStringList& args) {
  QFile file(args[0]);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(args[0]));
    co_return 2;
  }
  app::HistoryArchiveInput input;
  input.draft.fields.kind = app::HistoryRecordKind::capture;
  input.draft.fields.title = args.size() > 1 ? args[1] : QFileInfo(args[0]).fileName();
  input.draft.fields.ocrStatus = QStringLiteral("pending");
  input.draft.fields.moduleStateJson = QStringLiteral("{}");
  input.originalBytes = file.readAll();
  const app::HistoryRecord record = co_await service.archive(input);
  print(app::historyJson(record));
  co_return 0;
}

QCoro::Task<int> updateCommand(app::HistoryService& service, const QStringList& args) {
  const app::HistoryRecord record = co_await service.requireRecord(args[0]);
  const common::Json payload{
      {"kind", app::nameOf(record.kind).toStdString()},
      {"title", record.title.toStdString()},
      {"operation", "update"},
      {"expectedRevision", args[1].toLongLong()},
      {"history", {{"recordId", args[0].toStdString()}, {"recordRevision", args[1].toLongLong()}}},
      {"input", {{"path", QFileInfo(args[2]).absoluteFilePath().toStdString()}}}};
  service.allowInputFile(args[2]);  // named on the command line: the user's choice
  const app::HistoryRecord saved = co_await service.archiveRequest(app::historySaveRequestFromJson(payload));
  print(app::historyJson(saved));
  co_return 0;
}

QCoro::Task<int> queryCommand(app::HistoryService& service, const QStringList& args) {
  app::HistoryQuery query;
  query.text = args.join(QLatin1Char(' '));
  const app::HistoryQueryResult result = co_await service.query(query);
  print(app::historyJson(result));
  co_return 0;
}

QCoro::Task<int> deleteCommand(app::HistoryService& service, const QStringList& args) {
  const std::vector<QString> ids(args.begin(), args.end());
  co_await service.deleteRecords(ids);
  print(common::Json{{"deleted", true}});
  co_return 0;
}

QCoro::Task<int> runCommand(app::HistoryService& service, const QString& command, const QStringList& args) {
  if (command == QLatin1String("init")) return initCommand(service);
  if (command == QLatin1String("archive") && !args.isEmpty()) return archiveCommand(service, args);
  if (command == QLatin1String("update") && args.size() >= 3) return updateCommand(service, args);
  if (command == QLatin1String("query")) return queryCommand(service, args);
  if (command == QLatin1String("delete") && !args.isEmpty()) return deleteCommand(service, args);
  std::fprintf(stderr, "unknown or incomplete command: %s\n", qPrintable(command));
  return []() -> QCoro::Task<int> { co_return 2; }();
}

// Starts the history first, so that the kill timer counts from the command's own start.
QCoro::Task<int> runWithKillTimer(app::HistoryService& service, const QString& command, const QStringList& args,
                                  int killAfterMs) {
  co_await service.initialize();
  std::thread([killAfterMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    std::raise(SIGKILL);
  }).detach();
  co_return co_await runCommand(service, command, args);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList args = application.arguments().mid(1);
  QString killAt;
  int killAfterMs = -1;
  if (args.size() >= 2 && args[0] == QLatin1String("--kill-at")) {
    killAt = args[1];
    args = args.mid(2);
  } else if (args.size() >= 2 && args[0] == QLatin1String("--kill-after-ms")) {
    killAfterMs = args[1].toInt();
    args = args.mid(2);
  }
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: history_tool [--kill-at STEP | --kill-after-ms MS] FOLDER init|archive|update|query|delete ...\n");
    return 2;
  }
  app::HistoryServiceConfig config;
  config.historyDirectory = QDir(args.takeFirst()).absolutePath();  // the folder as given, no migration
  if (!killAt.isEmpty()) {
    config.checkpoint = [killAt](const char* step) {
      if (killAt == QLatin1String(step)) std::raise(SIGKILL);
    };
  }
  app::HistoryService service(std::move(config));
  try {
    const QString command = args.takeFirst();
    if (killAfterMs >= 0) return common::waitForTask(runWithKillTimer(service, command, args, killAfterMs));
    return common::waitForTask(runCommand(service, command, args));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "history_tool: %s\n", e.what());
    return 1;
  }
}
