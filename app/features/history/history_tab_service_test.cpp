// The history tab over the real history service and record launcher: the messages the tab sends are
// answered by the service's own operations, as the main window's coordinator does (the inter-window
// hop itself is left out).
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "app/core/history/history_asset_store.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/features/history/history_card.h"
#include "app/features/history/history_record_launcher.h"
#include "app/features/history/history_search_bar.h"
#include "app/features/history/history_window_page.h"
#include "app/shared/widgets/widget_test_support.h"
#include "app/core/history/history_record_messages.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;

struct MainWindowSide {
  HistoryService* service;
  std::vector<ToolTransfer> opened;
};

QCoro::Task<Json> answer(MainWindowSide* main, QString method, Json payload) {
  Json reply = Json::object();
  if (method == QLatin1String("history.query")) {
    const HistoryQuery query = historyQueryFromJson(payload);
    const HistoryQueryResult result = co_await main->service->query(query);
    reply = historyJson(result);
  } else if (method == QLatin1String("history.deleteRequested")) {
    std::vector<QString> ids;
    for (const auto& id : payload["recordIds"]) ids.push_back(QString::fromStdString(id.get<std::string>()));
    co_await main->service->deleteRecords(ids);
    reply = Json{{"deleted", true}};
  } else if (method == QLatin1String("history.openRequested")) {
    const QString id = QString::fromStdString(payload["recordId"].get<std::string>());
    HistoryRecordLauncher launcher(*main->service);
    const ToolTransfer transfer = co_await launcher.buildTransfer(id);
    main->opened.push_back(transfer);
    reply = Json{{"opened", true}};
  }
  co_return reply;
}

void settle() {
  for (int i = 0; i < 20; ++i) {
    QApplication::processEvents();
    QTest::qWait(5);
  }
}

TEST(HistoryTabOverTheService, ThreeCapturesListSearchOpenAndDelete) {
  testing::testApp();
  QTemporaryDir dir;
  HistoryServiceConfig config;
  config.historyDirectory = dir.filePath("history");
  HistoryService service(config);
  common::waitForTask(service.initialize(std::nullopt));
  std::vector<HistoryRecord> captures;
  for (const char* title : {"第一张 invoice", "第二张 dialog", "第三张 invoice"}) {
    HistoryArchiveInput input;
    input.draft.fields.kind = HistoryRecordKind::capture;
    input.draft.fields.title = QString::fromUtf8(title);
    input.originalBytes = testing::pngBytes(64, 48);
    captures.push_back(common::waitForTask(service.archive(input)));
    QTest::qWait(3);  // distinct creation times
  }

  MainWindowSide main{&service, {}};
  testing::TestWindow window({1180, 720});
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  HistoryWindowPage* page =
      HistoryWindowPage::mount(
          [&main](QString, MessageName method, QString, Json payload) { return answer(&main, method.toQString(), payload); },
                               window.get());
  layout->addWidget(page);
  settle();
  std::vector<QString> titles;
  for (auto* card : page->cards()) titles.push_back(card->record().title);
  EXPECT_EQ(titles, (std::vector<QString>{"第三张 invoice", "第二张 dialog", "第一张 invoice"}));

  page->controller().setMode(HistorySearchMode::keyword);
  QTest::keyClicks(page->searchBar()->field(), "invoice");
  QTest::keyClick(page->searchBar()->field(), Qt::Key_Return);
  settle();
  ASSERT_EQ(page->cards().size(), 2u);

  QTest::mouseClick(page->cards()[0], Qt::LeftButton);
  settle();
  ASSERT_EQ(main.opened.size(), 1u);
  const ToolTransfer& opened = main.opened[0];
  EXPECT_EQ(opened.target, DesktopWindowKind::annotationEditor);
  ASSERT_TRUE(opened.input);
  EXPECT_EQ(QImage(opened.input->path).size(), QSize(64, 48));  // the original asset

  const HistoryRecord stored = common::waitForTask(service.requireRecord(captures[2].id));
  std::vector<QString> files;
  for (const auto& asset : stored.assets) files.push_back(*service.assetStore()->resolveOwned(asset));
  page->controller().toggleEditing();
  page->controller().toggleSelected(captures[2].id);
  common::waitForTask(page->controller().deleteSelected());
  settle();
  EXPECT_EQ(page->cards().size(), 1u);
  for (const auto& file : files) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
  delete page;
  service.dispose();
}

}  // namespace
}  // namespace app
