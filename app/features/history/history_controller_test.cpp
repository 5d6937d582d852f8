// The controller against a scripted main window: each message waits until the test answers it.
#include "app/features/history/history_controller.h"

#include <deque>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "app/core/inference/completion.h"
#include "app/core/history/history_record_messages.h"
#include "common/wait_for_task.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace app {
namespace {

using common::Json;

QCoro::Task<Json> awaitReply(Completion<Json> reply) { co_return co_await reply.result(); }

struct Sent {
  QString method;
  Json payload;
  Completion<Json> reply;
};

Json record(const QString& id, std::int64_t createdAt) {
  HistoryRecord r;
  r.id = id;
  r.title = id;
  r.createdAt = createdAt;
  r.updatedAt = createdAt;
  return historyJson(r);
}

// A reply page: the records, the total and an optional cursor.
Json page(std::initializer_list<const char*> ids, std::int64_t total, std::optional<std::int64_t> cursorAt = {},
          std::optional<QString> cursorId = {}) {
  Json records = Json::array();
  std::int64_t at = 1000;
  for (const char* id : ids) records.push_back(record(QString::fromLatin1(id), at--));
  HistoryQueryResult shape;
  Json reply = historyJson(shape);
  reply["records"] = records;
  reply["total"] = total;
  reply["nextCursorCreatedAt"] = cursorAt ? Json(*cursorAt) : Json();
  reply["nextCursorId"] = cursorId ? Json(cursorId->toStdString()) : Json();
  return reply;
}

class HistoryControllerTest : public ::testing::Test {
 protected:
  HistoryControllerTest() {
    auto gateway = std::make_shared<HistoryIpcGateway>([this](QString, MessageName name, QString, Json payload) {
      const QString method = name.toQString();
      sent.push_back({method, payload, {}});
      return awaitReply(sent.back().reply);
    });
    controller = std::make_unique<HistoryController>(gateway);
    QObject::connect(controller.get(), &HistoryController::changed, [this] { ++notifications; });
  }
  // Answers the oldest unanswered message and lets the controller apply it.
  void answer(size_t index, Json reply) {
    sent[index].reply.complete(std::move(reply));
    settle();
  }
  void fail(size_t index, const char* why) {
    sent[index].reply.fail(std::runtime_error(why));
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  std::vector<QString> ids() const {
    std::vector<QString> out;
    for (const auto& r : controller->state().records) out.push_back(r.id);
    return out;
  }

  std::deque<Sent> sent;
  std::unique_ptr<HistoryController> controller;
  int notifications = 0;
};

TEST_F(HistoryControllerTest, TypingOnlyChangesTheDraftAndEveryBuiltQueryAsksFor60) {
  controller->setDraft("cat");
  controller->setTypeFilter(HistoryTypeFilter::ocr);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(notifications, 2);
  auto pending = controller->submit();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "history.query");
  EXPECT_EQ(sent[0].payload["text"], "cat");
  EXPECT_EQ(sent[0].payload["kind"], "ocr");
  EXPECT_EQ(sent[0].payload["pageSize"], 60);
  EXPECT_TRUE(controller->state().loading);
  answer(0, page({"a", "b"}, 2));
  EXPECT_FALSE(controller->state().loading);
  EXPECT_EQ(ids(), (std::vector<QString>{"a", "b"}));
  EXPECT_EQ(controller->state().submittedQuery, "cat");
}

TEST_F(HistoryControllerTest, AnOvertakenReplyIsDroppedAndSearchThenFails) {
  auto first = controller->submit();
  controller->setDraft("newer");
  auto second = controller->submit();
  answer(1, page({"new"}, 1));
  answer(0, page({"old"}, 1));
  EXPECT_EQ(ids(), std::vector<QString>{"new"});

  HistoryQuery query;
  query.text = "asked";
  query.kind = HistoryRecordKind::color;
  query.pageSize = 12;
  controller->toggleEditing();
  controller->toggleSelected("new");
  auto searching = controller->search(query);
  EXPECT_EQ(controller->state().typeFilter, HistoryTypeFilter::color);
  EXPECT_FALSE(controller->state().editing);
  EXPECT_TRUE(controller->state().selected.empty());
  EXPECT_EQ(sent[2].payload["pageSize"], 12);
  EXPECT_EQ(sent[2].payload["text"], "asked");
  auto overtaking = controller->submit();
  answer(3, page({}, 0));
  answer(2, page({"late"}, 1));
  try {
    common::waitForTask(std::move(searching));
    ADD_FAILURE() << "an overtaken search must fail";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "历史搜索已被后续操作替换");
  }
  EXPECT_TRUE(ids().empty());
}

TEST_F(HistoryControllerTest, PagesMergeWithoutRepeatsAndAHalfCursorEndsPaging) {
  auto first = controller->submit();
  answer(0, page({"a", "b"}, 5, 999, QString("b")));
  auto more = controller->loadMore();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].payload["cursorCreatedAt"], 999);
  EXPECT_EQ(sent[1].payload["cursorId"], "b");
  auto ignored = controller->loadMore();  // one further page at a time
  EXPECT_EQ(sent.size(), 2u);
  answer(1, page({"b", "c", "c", "d"}, 6, 500, std::nullopt));
  EXPECT_EQ(ids(), (std::vector<QString>{"a", "b", "c", "d"}));
  EXPECT_EQ(controller->state().total, 6);
  EXPECT_FALSE(controller->state().hasNextPage());
  auto none = controller->loadMore();
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(HistoryControllerTest, AFirstPageDuringAFurtherPageDropsItAndLoadMoreWaitsForFirstPages) {
  auto first = controller->submit();
  answer(0, page({"a"}, 2, 999, QString("a")));
  auto more = controller->loadMore();
  auto refresh = controller->submit();
  auto blocked = controller->loadMore();  // a first page is in flight
  EXPECT_EQ(sent.size(), 3u);
  answer(1, page({"stale"}, 2));
  EXPECT_EQ(ids(), std::vector<QString>{"a"});
  answer(2, page({"fresh"}, 1));
  EXPECT_EQ(ids(), std::vector<QString>{"fresh"});
}

TEST_F(HistoryControllerTest, SelectionAfterDeletionKeepsTheSurvivorsInOrder) {
  auto first = controller->submit();
  answer(0, page({"a", "b", "c", "d"}, 4));
  controller->toggleEditing();
  for (const char* id : {"d", "b", "a", "b"}) controller->toggleSelected(id);  // b off again
  EXPECT_EQ(controller->state().selected, (std::vector<QString>{"d", "a"}));

  auto nothing = HistoryController(std::make_shared<HistoryIpcGateway>(MainWindowMessageSender{})).deleteSelected();
  controller->selectAll();
  controller->toggleSelected("b");
  controller->toggleSelected("c");
  EXPECT_EQ(controller->state().selected, (std::vector<QString>{"a", "d"}));
  auto deleting = controller->deleteSelected();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].method, "history.deleteRequested");
  EXPECT_EQ(sent[1].payload, (Json{{"recordIds", {"a", "d"}}}));
  answer(1, Json{{"deleted", true}});
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].method, "history.query");
  answer(2, page({"b", "c"}, 2));
  EXPECT_TRUE(controller->state().editing);
  EXPECT_TRUE(controller->state().selected.empty());

  // A refresh keeps the selected ids still listed.
  controller->toggleSelected("c");
  controller->toggleSelected("x");
  auto refresh = controller->submit();
  answer(3, page({"c", "e"}, 2));
  EXPECT_EQ(controller->state().selected, std::vector<QString>{"c"});
}

TEST_F(HistoryControllerTest, AFailedQueryKeepsTheRecordsAndShowsTheError) {
  auto first = controller->submit();
  answer(0, page({"a"}, 1));
  controller->toggleSelected("a");
  auto second = controller->submit();
  fail(1, "HISTORY_SERVICE_UNAVAILABLE: History service is not available");
  EXPECT_EQ(ids(), std::vector<QString>{"a"});
  EXPECT_EQ(controller->state().selected, std::vector<QString>{"a"});
  EXPECT_FALSE(controller->state().loading);
  EXPECT_EQ(controller->state().error, QStringLiteral("HISTORY_SERVICE_UNAVAILABLE: History service is not available"));

  // A failed index message changes nothing and sends no query after it.
  auto rebuild = controller->rebuildSemanticIndex();
  EXPECT_EQ(sent[2].method, "history.semanticRebuildRequested");
  fail(2, "down");
  EXPECT_EQ(sent.size(), 3u);
}

}  // namespace
}  // namespace app
