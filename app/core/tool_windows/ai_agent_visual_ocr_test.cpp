// Visual OCR for an agent: the open request, its refusals and the wait on the hub.
#include "app/core/tool_windows/ai_agent_visual_ocr.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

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
  }
  AiAgentVisualOcrService service(Json reply) {
    return AiAgentVisualOcrService(hub_, [this, reply](DesktopWindowKind kind, QString method, Json payload) {
      sent_.push_back({{"kind", desktopWindowKindName(kind).toStdString()}, {"method", method.toStdString()}, {"payload", payload}});
      return answer(reply);
    });
  }
  static QCoro::Task<Json> answer(Json reply) { co_return reply; }
  static std::string failureOf(QCoro::Task<Json> task) {
    try {
      waitForTask(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  QTemporaryDir folder_;
  QString image_;
  AiAgentVisualOcrHub hub_{std::chrono::milliseconds(200)};
  std::vector<Json> sent_;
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
  hub_.complete("agent-1", {{"ok", true}, {"text", "hello"}});
  EXPECT_EQ(waitForTask(std::move(running)), (Json{{"ok", true}, {"text", "hello"}}));
  EXPECT_FALSE(accepted.activeRequestId().has_value());

  // No result within the wait: a failure map, not a failed call.
  const Json late = waitForTask(accepted.recognize(image_, "default", "agent-2"));
  EXPECT_EQ(late["ok"], false);
  EXPECT_EQ(late["code"], "visualOcrFailed");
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
