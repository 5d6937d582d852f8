// The main window's record openings over a real history: what they forward, and what they refuse.
#include "app/features/history/history_open_messages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_service.h"
#include "app/core/history/history_test_support.h"
#include "app/features/history/history_record_launcher.h"
#include "common/clock.h"
#include "common/wait_for_task.h"

namespace app {
namespace history_open_messages_test {

using common::Json;
using common::waitForTask;

class HistoryOpenMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service = testing::startedHistory(dir.path());
    registerHistoryOpenMessages(registry, *service, clock);
    // The two calls the openings forward to, recorded with the original sender and answered.
    for (MessageName name : {MessageName{"toolWindow.openTarget"}, MessageName{"annotationEditor.loadImage"}}) {
      registry.add(name, [this](MessageContext call) -> QCoro::Task<Json> {
        forwarded.push_back(call);
        co_return editorAnswer;
      });
    }
  }
  void TearDown() override { service->dispose(); }

  HistoryRecord archive(HistoryRecordKind kind, const QString& moduleState) {
    HistoryArchiveInput input;
    input.draft.fields = testing::sampleRecord(QString(), 1000, kind);
    input.draft.fields.width = 40;
    input.draft.fields.height = 30;
    input.draft.fields.moduleStateJson = moduleState;
    input.originalBytes = testing::pngBytes(40, 30);
    input.operationKind = QStringLiteral("archive");
    return waitForTask(service->archive(input));
  }
  Json call(const char* method, Json payload) {
    MessageContext context;
    context.senderWindowId = QStringLiteral("window-7");
    context.kind = QStringLiteral("aiChat");
    context.requestId = QStringLiteral("request-3");
    context.method = QString::fromLatin1(method);
    context.payload = std::move(payload);
    return waitForTask(registry.dispatch(std::move(context)));
  }
  std::string refusal(const char* method, Json payload) {
    try {
      call(method, std::move(payload));
      return "accepted";
    } catch (const ChannelError& e) {
      return e.code().toStdString();
    }
  }
  ToolTransfer transferOf(const HistoryRecord& record) {
    HistoryRecordLauncher launcher(*service);
    return waitForTask(launcher.buildTransfer(record.id));
  }

  QTemporaryDir dir;
  std::unique_ptr<HistoryService> service;
  common::ManualClock clock{1'700'000'000'000'123};
  MessageRegistry registry{MessageRegistry::failWith("UNKNOWN")};
  std::vector<MessageContext> forwarded;
  Json editorAnswer = Json{{"ok", true}, {"loaded", true}};
};

TEST_F(HistoryOpenMessagesTest, ARecordOpensInItsToolWithTheLaunchersTransfer) {
  const HistoryRecord record = archive(HistoryRecordKind::ocr, QStringLiteral("{}"));
  const Json reply = call("history.openRequested", Json{{"recordId", record.id.toStdString()}});
  EXPECT_EQ(reply, (Json{{"opened", true}, {"target", "ocr"}, {"recordId", record.id.toStdString()}}));
  ASSERT_EQ(forwarded.size(), 1u);
  EXPECT_EQ(forwarded[0].method.toStdString(), "toolWindow.openTarget");
  EXPECT_EQ(forwarded[0].senderWindowId.toStdString(), "window-7");
  EXPECT_EQ(forwarded[0].requestId.toStdString(), "request-3");
  EXPECT_EQ(forwarded[0].payload.dump(), Json({{"transfer", toJson(transferOf(record))}}).dump());
}

TEST_F(HistoryOpenMessagesTest, AnAnnotationRecordLoadsIntoTheEditorUnderANewTransferAndItsAnswerPassesOn) {
  const HistoryRecord record = archive(HistoryRecordKind::capture, QStringLiteral(R"({"zoom":2})"));
  for (const Json& answer : {Json{{"ok", true}, {"loaded", true}}, Json{{"ok", false}, {"code", "busy"}}, Json()}) {
    editorAnswer = answer;
    forwarded.clear();
    EXPECT_EQ(call("annotationEditor.openHistory", Json{{"recordId", record.id.toStdString()}}).dump(), answer.dump());
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].method.toStdString(), "annotationEditor.loadImage");
    EXPECT_EQ(forwarded[0].kind.toStdString(), "aiChat");
    // The launcher's transfer, its id alone replaced (in its place), then the record expected.
    Json transfer = toJson(transferOf(record));
    transfer["transferId"] = "agent-history-1700000000000123";
    EXPECT_EQ(forwarded[0].payload.dump(), Json({{"transfer", transfer}, {"expectedRecordId", record.id.toStdString()}}).dump());
  }
}

TEST_F(HistoryOpenMessagesTest, TheEditorsOpeningRefusesWhatItCannotLoad) {
  const HistoryRecord ocr = archive(HistoryRecordKind::ocr, QStringLiteral("{}"));
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "INVALID_HISTORY_RECORD_ID"},
      {Json{{"recordId", ""}}, "INVALID_HISTORY_RECORD_ID"},
      {Json{{"recordId", "  "}}, "INVALID_HISTORY_RECORD_ID"},
      {Json{{"recordId", 7}}, "INVALID_HISTORY_RECORD_ID"},
      {Json{{"recordId", nullptr}}, "INVALID_HISTORY_RECORD_ID"},
      {Json{{"recordId", ocr.id.toStdString()}}, "ANNOTATION_HISTORY_INVALID"},
  };
  for (const auto& [payload, code] : cases) EXPECT_EQ(refusal("annotationEditor.openHistory", payload), code) << payload.dump();
  EXPECT_TRUE(forwarded.empty());
}

}  // namespace history_open_messages_test
}  // namespace app
