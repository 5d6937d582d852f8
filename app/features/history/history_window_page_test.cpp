// The history page in a plain window against an in-memory main window that answers its messages.
// Screenshots go to HISTORY_SCREENS_DIR when it is set.
#include "app/features/history/history_window_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/inference/completion.h"
#include "app/features/history/history_card.h"
#include "app/features/history/history_page_rules.h"
#include "app/features/history/history_search_bar.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/widget_test_support.h"
#include "app/core/history/history_record_messages.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;

TEST(HistoryPageRules, GridColumnsAndRightPadding) {
  const struct {
    int width, columns, right;
  } cases[] = {{1180, 6, 162}, {351, 1, 14 + 351 - 28 - 154}, {352, 2, 14}, {100, 1, 14}};
  for (const auto& c : cases) {
    const auto m = HistoryGridMetrics::forWidth(c.width);
    EXPECT_EQ(m.columns, c.columns) << c.width;
    EXPECT_EQ(m.rightPadding, c.right) << c.width;
  }
}

TEST(HistoryPageRules, CardTimeAndTheStatusLine) {
  const QDateTime now(QDate(2026, 3, 9), QTime(18, 0));
  EXPECT_EQ(cardTime(QDateTime(QDate(2026, 3, 9), QTime(9, 5)).toMSecsSinceEpoch(), now), "今天 09:05");
  EXPECT_EQ(cardTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch(), now), "3月7日");

  HistoryViewState s;
  s.semanticReady = true;
  EXPECT_FALSE(indexStatusText(s));  // ready, nothing waits, idle, no message
  s.indexProgress.phase = HistoryIndexPhase::waiting;
  EXPECT_FALSE(indexStatusText(s));
  s.indexProgress = {HistoryIndexPhase::indexing, 10, 4, 0, std::nullopt};
  EXPECT_EQ(indexStatusText(s), "正在建立语义索引 4/10");
  EXPECT_EQ(indexStatusAction(s), "取消");
  s.indexProgress = {HistoryIndexPhase::cancelled, 10, 4, 0, std::nullopt};
  s.unindexedCount = 6;
  EXPECT_EQ(indexStatusText(s), "语义索引已取消，剩余 6 条");
  EXPECT_EQ(indexStatusAction(s), "重试");
  s.semanticReady = false;
  EXPECT_EQ(indexStatusText(s), "语义模型未就绪，当前使用关键词结果");
  EXPECT_FALSE(indexStatusAction(s));
}

// The main window's history as far as the page sees it: records newest first, filtered by a
// keyword in the title, paged by the cursor.
class FakeMainWindow {
 public:
  std::vector<HistoryRecord> records;
  std::vector<QString> methods;
  bool semanticReady = true;
  std::vector<QString> opened;

  MainWindowMessageSender sender() {
    return [this](QString, MessageName method, QString, Json payload) { return answer(method.toQString(), payload); };
  }

  void add(const QString& id, const QString& title, HistoryRecordKind kind, std::int64_t createdAt,
           const QString& thumbnail = {}) {
    HistoryRecord r;
    r.id = id;
    r.title = title;
    r.kind = kind;
    r.createdAt = createdAt;
    r.updatedAt = createdAt;
    r.semanticStatus = id.endsWith('0') ? QStringLiteral("pending") : QStringLiteral("ready");
    if (kind == HistoryRecordKind::color) r.colorsJson = QStringLiteral(R"([{"argb":4281545523},{"argb":4294940979},{"argb":4278242559}])");
    if (!thumbnail.isEmpty()) {
      HistoryAsset asset;
      asset.id = id + "-thumb";
      asset.recordId = id;
      asset.role = HistoryAssetRole::thumbnail;
      asset.path = thumbnail;
      r.assets.push_back(asset);
    }
    records.insert(records.begin(), r);
  }

 private:
  QCoro::Task<Json> answer(QString method, Json payload) {
    methods.push_back(method);
    Json reply = Json::object();
    if (method == QLatin1String("history.query")) {
      reply = historyJson(query(historyQueryFromJson(payload)));
    } else if (method == QLatin1String("history.deleteRequested")) {
      for (const auto& id : payload["recordIds"]) {
        std::erase_if(records, [&](const HistoryRecord& r) { return r.id.toStdString() == id.get<std::string>(); });
      }
      reply = Json{{"deleted", true}};
    }
    co_return reply;
  }
  HistoryQueryResult query(const HistoryQuery& q) const {
    HistoryQueryResult result;
    bool started = !q.cursorId;
    for (const auto& r : records) {
      if (!r.title.contains(q.text, Qt::CaseInsensitive)) continue;
      ++result.total;
      if (!started) {
        started = r.id == *q.cursorId;
        continue;
      }
      if (int(result.records.size()) < q.pageSize) result.records.push_back(r);
    }
    if (!result.records.empty() && int(result.records.size()) == q.pageSize &&
        result.records.back().id != lastMatching(q.text)) {
      result.nextCursorCreatedAt = result.records.back().createdAt;
      result.nextCursorId = result.records.back().id;
    }
    result.semanticReady = semanticReady;
    result.indexProgress = {HistoryIndexPhase::indexing, 40, 12, 0, std::nullopt};
    return result;
  }
  QString lastMatching(const QString& text) const {
    QString last;
    for (const auto& r : records) {
      if (r.title.contains(text, Qt::CaseInsensitive)) last = r.id;
    }
    return last;
  }
};

QCoro::Task<void> noteOpen(FakeMainWindow* main, QString id, std::shared_ptr<Completion<bool>> gate) {
  main->opened.push_back(id);
  co_await gate->result();
}

class HistoryPageTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::testApp(); }
  void makePage(QSize size, bool dark = false) {
    window = std::make_unique<testing::TestWindow>(size, dark);
    auto* layout = new QVBoxLayout(window->get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new HistoryWindowPage(std::make_shared<HistoryIpcGateway>(main.sender()),
                                 [this](QString id) { return noteOpen(&main, id, openGate); }, window->get());
    layout->addWidget(page);
    settle();
  }
  static void settle() {
    for (int i = 0; i < 8; ++i) {
      QApplication::processEvents();
      QTest::qWait(5);
    }
  }
  void shoot(const char* name) {
    const QString dir = qEnvironmentVariable("HISTORY_SCREENS_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    settle();
    window->get()->grab().save(dir + "/" + name + ".png");
  }
  void addSample(int count) {
    const QDateTime base = QDateTime::currentDateTime().addDays(-3);
    const HistoryRecordKind kinds[] = {HistoryRecordKind::capture, HistoryRecordKind::ocr, HistoryRecordKind::translation,
                                       HistoryRecordKind::annotation, HistoryRecordKind::color};
    for (int i = 0; i < count; ++i) {
      const auto kind = kinds[i % 5];
      const QString thumb = i % 5 == 0 ? thumbnail(i) : QString();
      main.add(QStringLiteral("r%1").arg(i), QStringLiteral("%1 记录 no%2 receipt").arg(historyKindLabel(kind)).arg(i), kind,
               base.addSecs(i * 3600 * 7).toMSecsSinceEpoch(), thumb);
    }
  }
  QString thumbnail(int i) {
    QImage image(320, 200, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 47) % 360, 160, 220));
    const QString path = files.filePath(QStringLiteral("thumb-%1.png").arg(i));
    image.save(path);
    return path;
  }
  std::vector<QString> cardIds() const {
    std::vector<QString> ids;
    for (const auto* card : page->cards()) ids.push_back(card->record().id);
    return ids;
  }

  QTemporaryDir files;
  FakeMainWindow main;
  std::shared_ptr<Completion<bool>> openGate = std::make_shared<Completion<bool>>();
  std::unique_ptr<testing::TestWindow> window;
  HistoryWindowPage* page = nullptr;
};

TEST_F(HistoryPageTest, ListsNewestFirstInSixColumnsAndSearchNarrows) {
  addSample(3);
  makePage({1180, 720});
  EXPECT_EQ(cardIds(), (std::vector<QString>{"r2", "r1", "r0"}));
  EXPECT_FALSE(page->searchBar()->isCompact());
  const int step = HistoryGridMetrics::kCellWidth + HistoryGridMetrics::kSpacing;
  EXPECT_EQ(page->cards()[1]->x() - page->cards()[0]->x(), step);
  EXPECT_EQ(page->cards()[0]->x() + HistoryCard::kGrowMargin, HistoryGridMetrics::kLeft);

  QTest::keyClicks(page->searchBar()->field(), "no1");
  EXPECT_EQ(cardIds().size(), 3u);  // typing alone does not query
  QTest::keyClick(page->searchBar()->field(), Qt::Key_Return);
  settle();
  EXPECT_EQ(cardIds(), std::vector<QString>{"r1"});
}

TEST_F(HistoryPageTest, TheIndexingBadgeShowsOnlyWhileASemanticIndexIsKept) {
  addSample(2);  // r0 waits for the index, r1 is in it
  for (const bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    main.semanticReady = ready;
    makePage({1180, 720});
    ASSERT_EQ(cardIds(), (std::vector<QString>{"r1", "r0"}));
    EXPECT_FALSE(page->cards()[0]->showsIndexingBadge());
    EXPECT_EQ(page->cards()[1]->showsIndexingBadge(), ready) << "no semantic model: nothing is being indexed";
  }
}

TEST_F(HistoryPageTest, ASecondTapWhileOpeningDoesNothingAndEditingSelects) {
  addSample(4);
  makePage({900, 600});
  QTest::mouseClick(page->cards()[0], Qt::LeftButton);
  QTest::mouseClick(page->cards()[1], Qt::LeftButton);
  settle();
  EXPECT_EQ(main.opened, std::vector<QString>{"r3"});
  EXPECT_EQ(page->openingRecordId(), QStringLiteral("r3"));
  openGate->complete(true);
  settle();
  EXPECT_FALSE(page->openingRecordId());

  auto* edit = page->searchBar()->findChild<QPushButton*>("historyEditButton");
  QTest::mouseClick(edit, Qt::LeftButton);
  auto* remove = page->searchBar()->findChild<QPushButton*>("historyDeleteButton");
  EXPECT_FALSE(remove->isEnabled());
  for (auto* card : page->cards()) QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_TRUE(page->searchBar()->findChild<QCheckBox*>("historySelectAllCheckbox")->isChecked());
  QTest::mouseClick(page->searchBar()->findChild<QPushButton*>("historySelectAllText"), Qt::LeftButton);
  EXPECT_TRUE(page->controller().state().selected.empty());
  QTest::mouseClick(page->cards()[2], Qt::LeftButton);
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_EQ(main.opened.size(), 1u);  // taps while editing select
}

TEST_F(HistoryPageTest, TheMountedPageOpensRecordsThroughTheMainWindow) {
  addSample(2);
  window = std::make_unique<testing::TestWindow>(QSize{900, 600});
  page = HistoryWindowPage::mount(main.sender(), window->get());
  page->resize(900, 600);
  page->show();
  settle();
  QTest::mouseClick(page->cards()[0], Qt::LeftButton);
  settle();
  EXPECT_EQ(main.methods, (std::vector<QString>{"history.query", "history.openRequested"}));
  EXPECT_FALSE(page->openingRecordId());
}

TEST_F(HistoryPageTest, DeletingAfterConfirmationReloadsWithoutTheRecord) {
  addSample(3);
  makePage({900, 600});
  page->controller().toggleEditing();
  page->controller().toggleSelected("r1");
  auto deleting = page->confirmDeleteSelected();
  settle();
  AppConfirmDialog* dialog = nullptr;
  for (auto* w : QApplication::allWidgets()) {
    if (auto* d = qobject_cast<AppConfirmDialog*>(w); d && d->isVisible()) dialog = d;
  }
  ASSERT_TRUE(dialog);
  QTest::mouseClick(reinterpret_cast<QWidget*>(dialog->confirmButton()), Qt::LeftButton);
  common::waitForTask(std::move(deleting));
  settle();
  EXPECT_EQ(cardIds(), (std::vector<QString>{"r2", "r0"}));
  EXPECT_EQ(main.methods, (std::vector<QString>{"history.query", "history.deleteRequested", "history.query"}));
}

TEST_F(HistoryPageTest, ScrollingNearTheEndLoadsTheNextPage) {
  addSample(130);
  makePage({1180, 720});
  ASSERT_EQ(cardIds().size(), 60u);
  page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
  settle();
  EXPECT_EQ(cardIds().size(), 120u);
  EXPECT_EQ(cardIds()[60], "r69");
}

TEST_F(HistoryPageTest, Screenshots) {
  addSample(14);
  for (const bool dark : {false, true}) {
    makePage({1180, 720}, dark);
    EXPECT_EQ(HistoryGridMetrics::forWidth(page->scrollArea()->viewport()->width()).columns, 6);
    shoot(dark ? "history-1180-dark" : "history-1180-light");
    page->controller().toggleEditing();
    page->controller().toggleSelected("r12");
    shoot(dark ? "history-1180-editing-dark" : "history-1180-editing-light");
    makePage({560, 720}, dark);
    EXPECT_TRUE(page->searchBar()->isCompact());
    shoot(dark ? "history-compact-dark" : "history-compact-light");
  }
}

}  // namespace
}  // namespace app
