#include "app/core/history/history_test_support.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

namespace app::testing {

QByteArray pngBytes(int width, int height, unsigned rgb) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

HistoryRecord sampleRecord(const QString& id, std::int64_t createdAt, HistoryRecordKind kind) {
  HistoryRecord r;
  r.id = id;
  r.kind = kind;
  r.title = QStringLiteral("record ") + id;
  r.createdAt = createdAt;
  r.updatedAt = createdAt;
  return r;
}

qint64 scalar(const QString& dbPath, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  qint64 value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    value = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

}  // namespace app::testing

#include <QCoreApplication>

namespace app::testing {
void ensureApplication() {
  static int argc = 1;
  static char name[] = "history_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  (void)application;
}
}  // namespace app::testing

#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "common/wait_for_task.h"

namespace app::testing {
std::unique_ptr<HistoryService> startedHistory(const QString& directory) {
  ensureApplication();
  HistoryServiceConfig config;
  config.historyDirectory = directory;
  auto service = std::make_unique<HistoryService>(config);
  common::waitForTask(service->initialize(std::nullopt));
  return service;
}

MainWindowHistory startedMainWindowHistory(const QString& directory, const Prefs& prefs) {
  HistoryServiceConfig config;
  config.applicationSupportDirectory = directory;
  config.prefs = prefs;
  config.inputRule = std::make_shared<InputFileRule>(std::vector<QString>{directory});
  MainWindowHistory history;
  history.service = std::make_unique<HistoryService>(std::move(config));
  common::waitForTask(history.service->initialize());
  history.handler =
      std::make_unique<HistorySaveRequestHandler>(*history.service, prefs, [](const std::optional<HistoryRecord>&) {});
  return history;
}
}  // namespace app::testing
