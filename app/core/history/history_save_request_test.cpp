#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/history/history_errors.h"
#include "app/core/history/history_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_save_message.h"
#include "app/core/history/history_save_request_handler.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/core/foundation/channel/channel_error.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;

// Catches inside a coroutine: QCoro 0.8's waitFor never returns when the awaited task throws.
template <class T>
QCoro::Task<void> captureFailure(QCoro::Task<T> task, std::shared_ptr<std::exception_ptr> error) {
  try {
    co_await task;
  } catch (...) {
    *error = std::current_exception();
  }
}

// The task's failure when it is an E; none when it succeeds or fails otherwise.
template <class E, class T>
std::optional<E> failureAs(QCoro::Task<T> task) {
  auto error = std::make_shared<std::exception_ptr>();
  QCoro::waitFor(captureFailure(std::move(task), error));
  try {
    if (*error) std::rethrow_exception(*error);
  } catch (const E& e) {
    return e;
  } catch (...) {
    return std::nullopt;  // a failure of another type
  }
  return std::nullopt;
}

// Stands in for the tool-window coordinator (not built yet): hands the message straight to the main
// window's handler, as its dispatch of "history.saveRequested" does.
struct Loopback {
  HistorySaveRequestHandler* handler = nullptr;
  struct Sent {
    QString kind, method, requestId;
    Json payload;
  };
  std::vector<Sent> sent;

  QCoro::Task<Json> send(QString kind, MessageName method, QString requestId, Json payload) {
    sent.push_back({kind, method.toQString(), requestId, payload});
    co_return co_await historySaveReply(handler, std::move(payload));
  }
};

struct SaveRequestFixture : ::testing::Test {
  QTemporaryDir dir;
  platform::PreferenceStore preferences{dir.filePath("preferences.json")};
  std::unique_ptr<HistoryService> service;
  std::unique_ptr<HistorySaveRequestHandler> handler;
  std::vector<std::optional<HistoryRecord>> announced;
  common::ManualClock clock{1'750'000'000'123'456};
  Loopback loopback;
  std::unique_ptr<HistorySaveClient> client;

  Prefs prefs() {
    return Prefs([this] { return &preferences; });
  }
  void SetUp() override {
    testing::ensureApplication();
    HistoryServiceConfig config;
    config.applicationSupportDirectory = dir.path();
    config.prefs = prefs();
    config.inputRule = std::make_shared<InputFileRule>(std::vector<QString>{dir.path()});  // the tests' inputs stand for captures
    service = std::make_unique<HistoryService>(std::move(config));
    handler = std::make_unique<HistorySaveRequestHandler>(
        *service, prefs(), [this](const std::optional<HistoryRecord>& r) { announced.push_back(r); });
    loopback.handler = handler.get();
    client = std::make_unique<HistorySaveClient>(std::bind_front(&Loopback::send, &loopback), clock);
  }
  QString imageFile(unsigned rgb) {
    const QString path = dir.filePath(QStringLiteral("input-%1.png").arg(rgb));
    testing::writeFile(path, testing::pngBytes(16, 16, rgb));
    return path;
  }
  Json annotation(const QString& imagePath) {
    return Json{{"kind", "annotation"}, {"title", "标注记录"}, {"input", {{"path", imagePath.toStdString()}}}};
  }
  static Json context(const HistoryToolContext& c) { return toJson(c); }
};

TEST(HistorySaveClientPayload, FillsOperationAndRevisionFromTheContext) {
  const Json context{{"recordId", "r1"}, {"recordRevision", 4}};
  struct Case {
    Json payload;
    const char* operation;
    std::optional<std::int64_t> expectedRevision;
  };
  const std::vector<Case> cases{
      {Json{{"kind", "ocr"}}, "create", std::nullopt},
      {Json{{"kind", "ocr"}, {"operation", nullptr}}, "create", std::nullopt},
      {Json{{"kind", "ocr"}, {"history", context}}, "update", 4},
      {Json{{"kind", "ocr"}, {"history", context}, {"saveAsCopy", true}}, "copy", 4},
      {Json{{"kind", "ocr"}, {"history", context}, {"operation", "create"}, {"expectedRevision", 2}}, "create", 2},
      {Json{{"kind", "ocr"}, {"history", {{"recordId", 7}}}}, "create", std::nullopt},  // not a context
  };
  for (const auto& c : cases) {
    const Json sent = kHistorySave.request.encode(HistorySaveClient::requestSent(historySaveRequestFromJson(c.payload)));
    EXPECT_EQ(sent["operation"], c.operation) << c.payload.dump();
    if (c.expectedRevision) EXPECT_EQ(sent["expectedRevision"], *c.expectedRevision) << c.payload.dump();
    else EXPECT_FALSE(sent.contains("expectedRevision")) << c.payload.dump();
  }
  EXPECT_THROW(HistorySaveClient::requestSent(historySaveRequestFromJson(Json::array())), HistoryArgumentError);
}

TEST_F(SaveRequestFixture, CreateThenUpdateTravelsAsMessagesAndReturnsContexts) {
  const auto created = QCoro::waitFor(client->save(historySaveRequestFromJson(annotation(imageFile(0x102030)))));
  ASSERT_TRUE(created);
  EXPECT_EQ(created->recordRevision, 1);
  EXPECT_TRUE(created->openedFromHistory);  // the reply has no such key
  ASSERT_EQ(loopback.sent.size(), 1u);
  EXPECT_EQ(loopback.sent[0].kind, "history");
  EXPECT_EQ(loopback.sent[0].method, "history.saveRequested");
  EXPECT_EQ(loopback.sent[0].requestId, "1750000000123456");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]->id, created->recordId);

  Json update = annotation(imageFile(0x405060));
  update["history"] = context(*created);
  const auto updated = QCoro::waitFor(client->save(historySaveRequestFromJson(update)));
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->recordId, created->recordId);
  EXPECT_EQ(updated->recordRevision, 2);
  EXPECT_EQ(loopback.sent[1].payload["operation"], "update");
  EXPECT_EQ(QCoro::waitFor(service->requireRecord(created->recordId)).contentRevision, 2);
}

TEST_F(SaveRequestFixture, StaleRevisionIsAConflictOrACopy) {
  const auto created = QCoro::waitFor(client->save(historySaveRequestFromJson(annotation(imageFile(0x111111)))));
  Json stale = annotation(imageFile(0x222222));
  stale["history"] = context(*created);
  ASSERT_TRUE(QCoro::waitFor(client->save(historySaveRequestFromJson(stale))));  // revision 2 now; the second window still holds 1
  const auto conflict = failureAs<ChannelError>(client->save(historySaveRequestFromJson(stale)));
  ASSERT_TRUE(conflict);
  EXPECT_EQ(conflict->code(), "HISTORY_REVISION_CONFLICT");
  EXPECT_EQ(conflict->message(), QStringLiteral("历史记录已被其他窗口更新，请重新载入或保存副本"));
  EXPECT_EQ(conflict->details()["expectedRevision"], 1);
  EXPECT_EQ(conflict->details()["actualRevision"], 2);
  EXPECT_EQ(conflict->details()["recordId"], created->recordId.toStdString());
  stale["preserveBeforeReplace"] = true;
  const auto copy = QCoro::waitFor(client->save(historySaveRequestFromJson(stale)));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->recordId, created->recordId);
  EXPECT_EQ(QCoro::waitFor(service->requireRecord(copy->recordId)).parentRecordId, created->recordId);
}

TEST_F(SaveRequestFixture, HistorySwitchRefusesUnlessTheSaveIsExplicit) {
  ASSERT_TRUE(QCoro::waitFor(prefs().setBool("settings.saveHistory", false)));
  const auto refused = failureAs<HistoryStateError>(client->save(historySaveRequestFromJson(Json{{"kind", "ocr"}, {"ocrText", "x"}})));
  ASSERT_TRUE(refused);
  EXPECT_STREQ(refused->what(), "历史保存总开关已关闭");
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(QCoro::waitFor(client->save(historySaveRequestFromJson(Json{{"kind", "ocr"}, {"explicitSave", true}}))));
  EXPECT_TRUE(QCoro::waitFor(client->save(historySaveRequestFromJson(Json{{"kind", "ocr"}, {"preserveBeforeReplace", true}}))));
  EXPECT_EQ(announced.size(), 2u);
}

TEST_F(SaveRequestFixture, WithoutAHandlerTheServiceIsUnavailable) {
  loopback.handler = nullptr;
  const auto unavailable = failureAs<ChannelError>(client->save(historySaveRequestFromJson(Json{{"kind", "ocr"}})));
  ASSERT_TRUE(unavailable);
  EXPECT_EQ(unavailable->code(), "HISTORY_SERVICE_UNAVAILABLE");
}

}  // namespace
}  // namespace app
