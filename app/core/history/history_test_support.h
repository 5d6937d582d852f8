#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "app/core/history/history_record.h"

namespace app::testing {

// A PNG of the given size, filled with one colour.
QByteArray pngBytes(int width, int height, unsigned rgb = 0x3366cc);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
// A record ready to insert: active, revision 1, created at `createdAt`.
HistoryRecord sampleRecord(const QString& id, std::int64_t createdAt, HistoryRecordKind kind = HistoryRecordKind::capture);
// Runs a statement on a database file with the sqlite3 C API directly (independent of the code under test).
qint64 scalar(const QString& dbPath, const char* sql);

}  // namespace app::testing

namespace app::testing {
// The Qt application object that event loops and future watchers need; made once.
void ensureApplication();
}  // namespace app::testing

#include <memory>

#include "app/core/foundation/storage/prefs.h"

namespace app {
class HistoryService;
class HistorySaveRequestHandler;
namespace testing {
// A history service on `directory`, initialised (the application made first); dispose it at the end.
std::unique_ptr<HistoryService> startedHistory(const QString& directory);

// A main window's history in `directory`, pictures there counting as the user's: the service,
// initialised, and the handler that answers the tool windows' save messages with it.
struct MainWindowHistory {
  std::unique_ptr<HistoryService> service;
  std::unique_ptr<HistorySaveRequestHandler> handler;
};
MainWindowHistory startedMainWindowHistory(const QString& directory, const Prefs& prefs);
}  // namespace testing
}  // namespace app
