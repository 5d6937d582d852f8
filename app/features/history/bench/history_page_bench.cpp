// The history tab's first page on screen over a real history of 100,000 records: from the page's
// creation (the tab's open) to the painted grid. The main window's side is the real service's query,
// called in place of the inter-window hop.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "app/core/history/history_database.h"
#include "app/core/history/history_service.h"
#include "app/features/history/history_window_page.h"
#include "app/core/history/history_record_messages.h"
#include "common/uuid.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "history_page_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

struct History {
  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
};

History& history(int count) {
  static std::unique_ptr<History> built;
  if (built) return *built;
  application();
  built = std::make_unique<History>();
  HistoryServiceConfig config;
  config.historyDirectory = built->dir.filePath("history");
  built->service = std::make_unique<HistoryService>(std::move(config));
  common::waitForTask(built->service->initialize(std::nullopt));
  HistoryDatabase& db = *built->service->database();
  const std::int64_t now = db.nowMillis();
  db.transaction([&] {
    for (int i = 0; i < count; ++i) {
      HistoryRecord r;
      r.id = common::uuidV4();
      r.kind = i % 20 == 0 ? HistoryRecordKind::color : i % 5 == 0 ? HistoryRecordKind::ocr : HistoryRecordKind::capture;
      r.title = QStringLiteral("截图 %1").arg(i);
      r.ocrText = QStringLiteral("会议 发票 screenshot %1").arg(i);
      if (r.kind == HistoryRecordKind::color) r.colorsJson = QStringLiteral("[\"#3366cc\",\"#ff9933\"]");
      r.createdAt = now - std::int64_t(i) * 60'000;
      r.updatedAt = r.createdAt;
      db.insert(r);
    }
  });
  return *built;
}

QCoro::Task<common::Json> answer(HistoryService* service, common::Json payload) {
  const HistoryQuery query = historyQueryFromJson(payload);
  const HistoryQueryResult result = co_await service->query(query);
  co_return historyJson(result);
}

void BM_FirstPageOnScreen(benchmark::State& state) {
  History& h = history(int(state.range(0)));
  HistoryService* service = h.service.get();
  const MainWindowMessageSender send = [service](QString, MessageName, QString, common::Json payload) {
    return answer(service, std::move(payload));
  };
  QWidget window;
  window.resize(1180, 720);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  window.show();
  QApplication::processEvents();
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    HistoryWindowPage* page = HistoryWindowPage::mount(send, &window);
    layout->addWidget(page);
    page->show();
    while (page->controller().state().records.empty() || page->controller().state().loading) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    window.repaint();  // paints the grid synchronously
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    state.counters["cards"] = double(page->cards().size());
    delete page;
    QApplication::processEvents();
  }
}
BENCHMARK(BM_FirstPageOnScreen)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
}  // namespace app

BENCHMARK_MAIN();
