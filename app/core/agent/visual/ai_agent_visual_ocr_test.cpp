// Visual OCR for an agent: the open request, its refusals and the wait on the hub.
#include "app/core/agent/visual/ai_agent_visual_ocr.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/inference/completion.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/agent/visual/ai_agent_visual_codec.h"
#include "app/core/foundation/storage/input_file_rule.h"
#include "app/core/tool_windows/coordinator/tool_window_input_file_messages.h"

#include "common/delay_scheduler.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class VisualOcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = folder_.filePath("shot.png");
    QImage(40, 20, QImage::Format_RGB32).save(image_);
    registerInputFileMessages(messages_, rule_);
  }
  // The main window's side: its input rule (this test's folder allowed) vets paths first.
  AiAgentWindowVisualOcr service(Json reply) { return service(std::move(reply), hub_); }
  AiAgentWindowVisualOcr service(Json reply, AiAgentVisualOcrHub& hub) {
    return AiAgentWindowVisualOcr(hub, [this, reply](DesktopWindowKind kind, MessageName name, Json payload) {
      const QString method = name.toQString();
      if (method == QLatin1String("toolWindow.inputFileVet")) {
        vetted_.push_back(payload["path"]);
        MessageContext call;
        call.method = method;
        call.payload = std::move(payload);
        return messages_.dispatch(std::move(call));
      }
      sent_.push_back({{"kind", desktopWindowKindName(kind).toStdString()}, {"method", method.toStdString()}, {"payload", payload}});
      return answer(reply);
    });
  }
  static QCoro::Task<Json> answer(Json reply) { co_return reply; }
  static QCoro::Task<Json> after(Completion<bool> gate, QCoro::Task<Json> reply) {
    co_await gate.result();
    co_return co_await std::move(reply);
  }
  // A tab's result map as the hub carries it.
  static AiAgentWindowAnswer tabResult(Json result) { return decodeAiAgentWindowAnswer(std::move(result)); }
  template <class T>
  static std::string failureOf(QCoro::Task<T> task) {
    try {
      waitForTask(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  QTemporaryDir folder_;
  QString image_;
  std::shared_ptr<InputFileRule> rule_ = std::make_shared<InputFileRule>(std::vector<QString>{folder_.path()});
  MessageRegistry messages_{MessageRegistry::failWith("TOOL_WINDOW_DELEGATE_NOT_FOUND")};
  std::vector<Json> vetted_;
  AiAgentVisualOcrHub hub_{std::chrono::milliseconds(200)};
  std::vector<Json> sent_;
  // The hub's real wait limit of 135 s, on a clock the test moves.
  common::ManualClock clock_;
  common::ManualDelayScheduler timers_{clock_};
  AiAgentVisualOcrHub timedHub_{std::chrono::seconds(135), &timers_};
};

TEST_F(VisualOcrTest, ARefusedOpenFailsAtOnceWithTheReasonOrUnknown) {
  auto refused = service({{"accepted", false}});
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(failureOf(refused.recognize(image_, "default", "agent-1")), "OCR 界面启动失败：unknown");
  EXPECT_LT(timer.elapsed(), 150) << "not after the wait's limit";
  EXPECT_FALSE(refused.activeRequestId().has_value());
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0]["method"], "toolWindow.openTarget");
  EXPECT_EQ(sent_[0]["kind"], "ocr");
  const Json& transfer = sent_[0]["payload"]["transfer"];
  EXPECT_EQ(transfer["target"], "ocr");
  EXPECT_EQ(transfer["sourceLabel"], "Work 可视化 OCR");
  EXPECT_EQ(transfer["input"]["width"], 40);
  EXPECT_EQ(transfer["modulePayload"], (Json{{"agentRequestId", "agent-1"}, {"pipelineId", "default"}}));

  auto busy = service({{"accepted", false}, {"reason", "capture_in_progress"}});
  EXPECT_EQ(failureOf(busy.recognize(image_, "default", "agent-2")), "OCR 界面启动失败：capture_in_progress");
  EXPECT_EQ(failureOf(busy.recognize(folder_.filePath("missing.png"), "default", "agent-3")), "OCR 原图无法解码");

  // A named pipeline chooses its model in the tab.
  EXPECT_EQ(failureOf(busy.recognize(image_, "ocr/ppocrv6-medium", "agent-4")), "OCR 界面启动失败：capture_in_progress");
  EXPECT_EQ(sent_.back()["payload"]["transfer"]["modulePayload"],
            (Json{{"agentRequestId", "agent-4"}, {"pipelineId", "ocr/ppocrv6-medium"}, {"modelId", "high-accuracy"}}));
}

TEST_F(VisualOcrTest, AnAcceptedOpenReturnsTheTabsResultOrAFailureMap) {
  auto accepted = service({{"accepted", true}});
  auto running = accepted.recognize(image_, "default", "agent-1");
  EXPECT_EQ(accepted.activeRequestId(), QString("agent-1"));
  hub_.complete("agent-1", tabResult({{"ok", true}, {"text", "hello"}}));
  EXPECT_EQ(waitForTask(std::move(running)).answer, (Json{{"ok", true}, {"text", "hello"}}));
  EXPECT_FALSE(accepted.activeRequestId().has_value());

  // No result within the wait: a failure map, not a failed call.
  const Json late = waitForTask(visualOcrAnswer(accepted.recognize(image_, "default", "agent-2"))).answer;
  EXPECT_EQ(late["ok"], false);
  EXPECT_EQ(late["code"], "visualOcrFailed");
}

TEST_F(VisualOcrTest, ThePathIsVettedBeforeItIsOpenedAndTheResolvedPathIsSent) {
  auto accepted = service({{"accepted", true}});
  // A pipe outside the allowed folder: opening it first would block for good.
  QTemporaryDir outside;
  const QString pipe = outside.filePath("shot.png");
  ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  EXPECT_EQ(failureOf(accepted.recognize(pipe, "default", "agent-1")), "OCR 原图不可读取：inputRefused");
  // A link in the allowed folder to a file outside it is refused the same way.
  const QString outsideImage = outside.filePath("real.png");
  ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(outsideImage));
  ASSERT_TRUE(QFile::link(outsideImage, folder_.filePath("link.png")));
  EXPECT_EQ(failureOf(accepted.recognize(folder_.filePath("link.png"), "default", "agent-2")),
            "OCR 原图不可读取：inputRefused");
  EXPECT_TRUE(sent_.empty()) << "no tab opened for a refused path";
  ASSERT_EQ(vetted_.size(), 2u);

  // A link inside the folder: the file it resolves to is the one opened and named to the tab.
  ASSERT_TRUE(QFile::link(image_, folder_.filePath("inside.png")));
  auto running = accepted.recognize(folder_.filePath("inside.png"), "default", "agent-3");
  hub_.complete("agent-3", tabResult({{"ok", true}}));
  waitForTask(std::move(running));
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0]["payload"]["transfer"]["input"]["width"], 40);
  EXPECT_EQ(common::writeJson(sent_[0]["payload"]["transfer"]).find("inside.png"), std::string::npos);
  EXPECT_NE(common::writeJson(sent_[0]["payload"]["transfer"]).find(QFileInfo(image_).canonicalFilePath().toStdString()),
            std::string::npos);
}

TEST_F(VisualOcrTest, TheTabsResultMayComeLateButNotAfterTheLimit) {
  auto accepted = service({{"accepted", true}}, timedHub_);
  auto running = accepted.recognize(image_, "default", "agent-1");
  QCoreApplication::processEvents();
  timers_.advance(std::chrono::seconds(134));
  ASSERT_FALSE(running.isReady()) << "still waiting for the OCR tab";
  timedHub_.complete("agent-1", tabResult({{"ok", true}, {"text", "late but in time"}}));
  EXPECT_EQ(waitForTask(std::move(running)).answer["text"], "late but in time");

  auto unanswered = accepted.recognize(image_, "default", "agent-2");
  QCoreApplication::processEvents();
  timers_.advance(std::chrono::seconds(135));
  const Json failed = waitForTask(visualOcrAnswer(std::move(unanswered))).answer;
  EXPECT_EQ(failed, (Json{{"ok", false}, {"code", "visualOcrFailed"}, {"error", "等待可视化 OCR 结果超时（135 秒）"}}));
  EXPECT_FALSE(accepted.activeRequestId());
  timedHub_.complete("agent-2", tabResult({{"ok", true}}));  // dropped with a log line: nobody waits any more
  EXPECT_EQ(failureOf(timedHub_.wait("agent-2")), "没有正在等待结果的可视化 OCR 任务");
}

TEST_F(VisualOcrTest, OtherHubsWaitThreeHundredSecondsAndKeepTheirSlot) {
  AiAgentVisualTranslationHub translation(std::chrono::seconds(300), &timers_);
  translation.begin("t1");
  auto translating = translation.wait("t1");
  timers_.advance(std::chrono::seconds(299));
  ASSERT_FALSE(translating.isReady());
  timers_.advance(std::chrono::seconds(1));
  EXPECT_EQ(failureOf(std::move(translating)), "等待可视化翻译结果超时（300 秒）");
  auto again = translation.wait("t1");
  translation.complete("t1", tabResult({{"ok", true}}));
  EXPECT_EQ(waitForTask(std::move(again)).answer["ok"], true) << "the slot outlived the first wait's limit";

  AiAgentVisualColorHub color(std::chrono::seconds(300), &timers_);
  color.begin();
  auto picking = color.wait();
  timers_.advance(std::chrono::seconds(300));
  EXPECT_EQ(failureOf(std::move(picking)), "等待取色结果超时（300 秒）");
  EXPECT_TRUE(color.pending()) << "a late pick settles it unheard";
  color.complete(tabResult({{"ok", true}}));
  EXPECT_FALSE(color.pending());
  EXPECT_EQ(timers_.pending(), 0u) << "no timer is left behind";
}

// The window goes while the main window vets the picture or opens the tab: the recognition that
// resumes touches nothing of the window's visual OCR, whose memory is overwritten as a reused
// allocation would be, and ends as closed.
TEST_F(VisualOcrTest, ARecognitionWhoseWindowWentTouchesNothingOfIt) {
  for (const char* held : {"toolWindow.inputFileVet", "toolWindow.openTarget"}) {
    SCOPED_TRACE(held);
    Completion<bool> gate;
    common::testing::WipedRoom<AiAgentWindowVisualOcr> room(0xA5);
    AiAgentWindowVisualOcr& gone = room.make(hub_, [this, gate, held](DesktopWindowKind, MessageName name, Json payload) {
      QCoro::Task<Json> reply = answer({{"accepted", true}});
      if (name.toQString() == QLatin1String("toolWindow.inputFileVet")) {
        MessageContext call;
        call.method = name.toQString();
        call.payload = std::move(payload);
        reply = messages_.dispatch(std::move(call));
      }
      return name.toQString() == QLatin1String(held) ? after(gate, std::move(reply)) : std::move(reply);
    });
    QCoro::Task<AiAgentWindowAnswer> recognizing = gone.recognize(image_, "default", "agent-1");
    QCoreApplication::processEvents();
    room.end();
    gate.complete(true);
    EXPECT_EQ(failureOf(std::move(recognizing)), ChannelError::windowClosed().what());
    // The wait it left on the hub ends with the hub, as the window's hub ends after it.
    hub_.cancel();
  }
}

// A wait whose deadline runs on timers that outlive its hub ends at the limit without touching the
// hub, whose memory is overwritten as a reused allocation would be.
TEST_F(VisualOcrTest, AWaitThatOutlivesItsHubTouchesNothingOfIt) {
  {
    common::testing::WipedRoom<AiAgentVisualOcrHub> room(0xA5);
    AiAgentVisualOcrHub& gone = room.make(std::chrono::seconds(135), &timers_);
    gone.begin("a");
    auto waiting = gone.wait("a");
    room.end();
    timers_.advance(std::chrono::seconds(135));
    EXPECT_EQ(failureOf(std::move(waiting)), "等待可视化 OCR 结果超时（135 秒）");
  }
  common::testing::WipedRoom<AiAgentVisualColorHub> room(0xA5);
  AiAgentVisualColorHub& gone = room.make(std::chrono::seconds(300), &timers_);
  gone.begin();
  auto picking = gone.wait();
  room.end();
  timers_.advance(std::chrono::seconds(300));
  EXPECT_EQ(failureOf(std::move(picking)), "等待取色结果超时（300 秒）");
}

TEST_F(VisualOcrTest, ANewSlotFailsThePendingOne) {
  hub_.begin("a");
  auto first = hub_.wait("a");
  hub_.begin("b");
  EXPECT_EQ(failureOf(std::move(first)), "可视化 OCR 任务已被新的任务替换");
  EXPECT_EQ(failureOf(hub_.wait("nobody")), "没有正在等待结果的可视化 OCR 任务");
  auto second = hub_.wait("b");
  hub_.cancel();
  EXPECT_EQ(failureOf(std::move(second)), "可视化 OCR 任务已取消");
}

}  // namespace
}  // namespace app
