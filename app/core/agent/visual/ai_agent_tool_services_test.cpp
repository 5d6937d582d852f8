// The agent's services of a group window against a scripted main window: the messages they send,
// the replies they accept or refuse, and the waits on their hubs.
#include "app/core/agent/visual/ai_agent_tool_services.h"

#include "app/core/agent/visual/ai_agent_visual_codec.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "app/core/agent/agent_message_names.h"
#include "app/core/agent/tools/ai_agent_window_answer_codec.h"
#include "app/core/agent/visual/ai_agent_cancel_message.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_record_messages.h"
#include "app/core/inference/completion.h"
#include "common/testing/wiped_room.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;
using Kind = DesktopWindowKind;

struct Sent {
  Kind kind;
  QString method;
  Json payload;
};

template <class T>
std::string failureOf(QCoro::Task<T> task) {
  try {
    waitForTask(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

class AgentToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = folder_.filePath("shot.png");
    QImage(40, 20, QImage::Format_RGB32).save(image_);
    desktop_ = folder_.filePath("desktop.png");
    QImage(320, 200, QImage::Format_RGB32).save(desktop_);
  }
  // Answers every call with the reply scripted for its method (none: null); an error reply throws.
  QCoro::Task<Json> answer(Kind kind, QString method, Json payload) {
    sent_.push_back({kind, method, payload});
    if (method == held_) {
      const Completion<bool> gate = gate_;
      co_await gate.result();
    }
    const auto reply = replies_.find(method);
    if (reply == replies_.end()) co_return Json();
    if (reply->second.is_string() && reply->second.get<std::string>().rfind("error:", 0) == 0)
      throw ChannelError(QString::fromStdString(reply->second.get<std::string>().substr(6)), "refused");
    const Json value = reply->second;
    co_return value;
  }
  // The desktop grab stands in for the X grab (its own tests run on the test display): it reads
  // the topology through the hook and gives a written PNG.
  QCoro::Task<QString> grab(AiAgentToolServices::TopologyReader read) {
    topology_ = co_await read();
    const QString path = desktop_;  // a copy: the task takes what it returns
    co_return path;
  }
  AiAgentToolServices::Invoke invoke() {
    return [this](Kind k, MessageName m, Json p) { return answer(k, m.toQString(), p); };
  }
  AiAgentToolServices::GrabDesktop grabber() {
    return [this](AiAgentToolServices::TopologyReader read) { return grab(std::move(read)); };
  }
  AiAgentToolServices services() { return AiAgentToolServices(invoke(), {translation_, capture_, color_}, grabber()); }
  const Sent* last(const char* method) const {
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it)
      if (it->method == QLatin1String(method)) return &*it;
    return nullptr;
  }

  QTemporaryDir folder_;
  QString image_;
  QString desktop_;
  std::map<QString, Json> replies_;
  std::vector<Sent> sent_;
  std::optional<CaptureDisplayTopology> topology_;
  QString held_;  // the method whose reply waits for the gate
  Completion<bool> gate_;
  AiAgentVisualTranslationHub translation_;
  AiAgentVisualCaptureHub capture_;
  AiAgentVisualColorHub color_;
};

TEST_F(AgentToolsTest, TheSilentGrabAsksTheMainWindowForTheTopology) {
  const Json bounds = {{"left", -10}, {"top", 0}, {"width", 320}, {"height", 200}};
  replies_["toolWindow.captureDisplayTopologyRequested"] =
      Json{{"virtualBounds", bounds},
           {"displays", Json::array({{{"id", "D1"}, {"bounds", bounds}, {"workArea", bounds}, {"dpiX", 96}, {"dpiY", 96}}})}};
  AiAgentToolServices tools = services();
  EXPECT_EQ(waitForTask(tools.captureScreen()), desktop_);
  ASSERT_TRUE(topology_);
  EXPECT_EQ(topology_->virtualBounds, (CaptureDisplayBounds{-10, 0, 320, 200})) << "handed to the grab as read";
  EXPECT_EQ(topology_->displays.size(), 1);
  EXPECT_EQ(sent_[0].kind, Kind::aiChat);
}

TEST_F(AgentToolsTest, AConfirmedCaptureStartsOnlyWhenTheMainWindowAccepts) {
  AiAgentToolServices tools = services();
  struct Case {
    Json reply;
    std::string failure;
  } refused[] = {
      {Json(), "截图界面启动失败：capture_response_missing"},
      {Json{{"accepted", false}, {"reason", "capture_in_progress"}}, "截图界面启动失败：capture_in_progress"},
      {Json{{"accepted", "yes"}}, "截图界面启动失败：capture_response_invalid"},
  };
  for (const Case& c : refused) {
    replies_["toolWindow.requestCapture"] = c.reply;
    EXPECT_EQ(failureOf(tools.startInteractiveCapture()), c.failure);
    EXPECT_EQ(failureOf(tools.waitInteractiveCapture()), "没有正在等待确认的可视化截图任务") << "the slot failed with the start";
  }
  EXPECT_EQ(last("toolWindow.requestCapture")->payload["source"], "aiAgentVisualCapture");

  replies_["toolWindow.requestCapture"] = Json{{"accepted", true}};
  EXPECT_EQ(waitForTask(visualAnswer(tools.startInteractiveCapture())),
            (Json{{"ok", true}, {"started", true}, {"path", desktop_.toStdString()}, {"format", "png"}, {"width", 320}, {"height", 200}}));
  const Json tag = last("toolWindow.requestCapture")->payload[AiAgentVisualCaptureHub::kTagKey];
  ASSERT_TRUE(tag.is_string() && tag.get<std::string>().starts_with("agent-capture-"));
  auto waiting = tools.waitInteractiveCapture();
  ToolTransfer transfer = ToolTransferCodec::fromCapture(Kind::aiChat, image_, 40, 20);
  transfer.modulePayload = {{"originalPath", "/tmp/original.png"}, {"resultPath", 7}};
  EXPECT_FALSE(capture_.complete(transfer)) << "a capture without the agent's tag is the chat's own";
  transfer.modulePayload[AiAgentVisualCaptureHub::kTagKey] = "agent-capture-of-another-window";
  EXPECT_FALSE(capture_.complete(transfer)) << "nor does another window's capture complete it";
  EXPECT_TRUE(capture_.pending());
  transfer.modulePayload[AiAgentVisualCaptureHub::kTagKey] = tag;
  EXPECT_TRUE(capture_.complete(transfer));
  EXPECT_EQ(waitForTask(visualAnswer(std::move(waiting))),
            (Json{{"ok", true}, {"path", image_.toStdString()}, {"width", 40}, {"height", 20}, {"sourceLabel", "screenshot"},
                  {"originalPath", "/tmp/original.png"}}));

  // Confirmed before the agent asks (the order the tool's description gives), and delivered by
  // two of the window's paths: the wait still gets it, once.
  EXPECT_EQ(waitForTask(visualAnswer(tools.startInteractiveCapture()))["ok"], true);
  transfer.modulePayload[AiAgentVisualCaptureHub::kTagKey] = last("toolWindow.requestCapture")->payload[AiAgentVisualCaptureHub::kTagKey];
  EXPECT_TRUE(capture_.complete(transfer));
  EXPECT_FALSE(capture_.complete(transfer)) << "the second delivery of the same capture";
  EXPECT_EQ(waitForTask(visualAnswer(tools.waitInteractiveCapture()))["path"], image_.toStdString());
  EXPECT_EQ(failureOf(tools.waitInteractiveCapture()), "没有正在等待确认的可视化截图任务") << "taken once";

  capture_.begin("t");
  auto empty = tools.waitInteractiveCapture();
  ToolTransfer pathless = ToolTransferCodec::fromCapture(Kind::aiChat, std::nullopt, std::nullopt, std::nullopt);
  pathless.modulePayload[AiAgentVisualCaptureHub::kTagKey] = "t";
  capture_.complete(pathless);
  EXPECT_EQ(failureOf(std::move(empty)), "截图确认没有返回有效选区图片");
}

TEST_F(AgentToolsTest, ARefusedOrFailedColourPickFailsTheAgentAtOnce) {
  AiAgentToolServices tools = services();
  replies_["colorPicker.globalRequested"] = Json{{"accepted", false}};
  EXPECT_EQ(failureOf(tools.startColorPick()), "取色界面启动失败：unknown");
  EXPECT_EQ(failureOf(tools.waitColorPick()), "没有正在等待结果的可视化取色任务");
  replies_["colorPicker.globalRequested"] = "error:COLOR_PICKER_UNAVAILABLE";
  EXPECT_NE(failureOf(tools.startColorPick()).find("COLOR_PICKER_UNAVAILABLE"), std::string::npos);
  EXPECT_EQ(failureOf(tools.waitColorPick()), "没有正在等待结果的可视化取色任务");

  replies_["colorPicker.globalRequested"] = Json();
  EXPECT_EQ(failureOf(tools.startColorPick()), "取色界面启动失败：badResponse") << "a reply that is no map is no start";
  replies_["colorPicker.globalRequested"] = Json{{"accepted", true}};
  const Json started = waitForTask(visualAnswer(tools.startColorPick()));
  EXPECT_EQ(started["started"], true);
  EXPECT_EQ(last("colorPicker.globalRequested")->payload, (Json{{"source", "aiAgentVisualColor"}}));
  auto picked = tools.waitColorPick();
  color_.complete(decodeAiAgentWindowAnswer({{"ok", true}, {"hex", "#112233"}}));
  EXPECT_EQ(waitForTask(std::move(picked)).answer["hex"], "#112233");
}

TEST_F(AgentToolsTest, AVisualTranslationOpensItsTabAndWaitsForItsResult) {
  AiAgentToolServices tools = services();
  AiAgentVisualTranslationRequest request{"hello", std::nullopt, "en", "zh", QString(), QString("formal"), "agent-7"};
  auto result = tools.translateVisually(request);
  ASSERT_EQ(tools.activeVisualTranslationRequestId(), QString("agent-7"));
  const Sent* open = last("toolWindow.openTarget");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->kind, Kind::translation);
  const auto transfer = toolTransferFromJson(open->payload["transfer"]);
  ASSERT_TRUE(transfer);
  EXPECT_FALSE(transfer->input) << "no image, no input";
  EXPECT_EQ(transfer->text, QString("hello"));
  EXPECT_EQ(transfer->sourceLabel, QString::fromUtf8("Work 可视化翻译"));
  EXPECT_EQ(transfer->modulePayload, (Json{{"agentRequestId", "agent-7"}, {"source", "en"}, {"target", "zh"}, {"profile", "formal"}}));
  translation_.complete("agent-7", decodeAiAgentWindowAnswer({{"ok", true}, {"text", "你好"}}));
  EXPECT_EQ(waitForTask(std::move(result)).answer["text"], "你好");
  EXPECT_FALSE(tools.activeVisualTranslationRequestId());

  replies_["toolWindow.openTarget"] = Json{{"accepted", false}};
  EXPECT_EQ(failureOf(tools.translateVisually(request)), "翻译界面启动失败：unknown");
  replies_["toolWindow.openTarget"] = "error:TOOL_TARGET_OPENER_UNAVAILABLE";
  EXPECT_EQ(failureOf(tools.translateVisually(request)), "翻译界面启动失败：TOOL_TARGET_OPENER_UNAVAILABLE")
      << "an error answer fails at once instead of after the wait's limit";
  request.imagePath = folder_.filePath("missing.png");
  EXPECT_EQ(failureOf(tools.translateVisually(request)), "翻译原图无法解码");
  EXPECT_FALSE(tools.activeVisualTranslationRequestId());
}

TEST_F(AgentToolsTest, EditorCommandsAndTheirReplies) {
  AiAgentToolServices tools = services();
  EXPECT_EQ(waitForTask(tools.annotationEditor().inspectAnnotation()), (Json{{"ok", false}, {"code", "badResponse"}}))
      << "a reply that is not a map";
  waitForTask(tools.annotationEditor().exportAnnotation(QString(), true));
  EXPECT_EQ(last("annotationEditor.exportRequested")->payload, (Json{{"overwrite", true}}));
  waitForTask(tools.annotationEditor().exportAnnotation(QString("/tmp/out.png"), false));
  EXPECT_EQ(last("annotationEditor.exportRequested")->payload, (Json{{"outputPath", "/tmp/out.png"}, {"overwrite", false}}));
  EXPECT_EQ(last("annotationEditor.exportRequested")->kind, Kind::annotationEditor);

  replies_["annotationEditor.loadImage"] = Json{{"ok", true}, {"imagePath", "/elsewhere.png"}};
  EXPECT_EQ(failureOf(tools.annotationEditor().openInAnnotationEditor(image_)), "批注编辑器未确认目标原图载入：unknown");
  replies_["annotationEditor.loadImage"] = Json{{"ok", false}, {"code", "busy"}, {"error", "正在保存"}};
  EXPECT_EQ(failureOf(tools.annotationEditor().openInAnnotationEditor(image_)), "批注编辑器未确认目标原图载入：正在保存");
  replies_["annotationEditor.loadImage"] = Json{{"ok", true}, {"imagePath", image_.toStdString()}};
  EXPECT_EQ(waitForTask(tools.annotationEditor().openInAnnotationEditor(image_))["ok"], true);
  const auto transfer = toolTransferFromJson(last("annotationEditor.loadImage")->payload["transfer"]);
  ASSERT_TRUE(transfer && transfer->input);
  EXPECT_EQ(transfer->input->width, 40);
  EXPECT_EQ(transfer->sourceLabel, QString::fromUtf8("Work 可视化截图"));
  EXPECT_EQ(failureOf(tools.annotationEditor().openInAnnotationEditor(folder_.filePath("gone.png"))), "标注原图无法解码");
}

TEST_F(AgentToolsTest, HistorySearchColourPresenterAndCancel) {
  AiAgentToolServices tools = services();
  EXPECT_EQ(failureOf(tools.presentHistoryColor(0x8011AA22)), "历史窗口未返回搜索结果") << "a reply that is not a map";
  replies_["history.searchRequested"] = Json{{"records", Json::array()}};
  waitForTask(tools.presentHistoryColor(0x8011AA22));
  const Sent* search = last("history.searchRequested");
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->kind, Kind::history);
  const HistoryQuery query = historyQueryFromJson(search->payload);
  EXPECT_EQ(query.mode, HistorySearchMode::keyword);
  EXPECT_EQ(query.kind, HistoryRecordKind::color);
  EXPECT_EQ(query.text, "#11AA22");
  EXPECT_EQ(query.pageSize, 60);

  waitForTask(tools.requestTaskCancel(std::nullopt));
  EXPECT_EQ(last("agent.taskCancelRequested")->payload, (Json{{"reason", "user"}}));
  auto translating = tools.translateVisually({"hi", std::nullopt, "en", "zh", std::nullopt, std::nullopt, "agent-9"});
  waitForTask(tools.requestTaskCancel(QString("agent-ocr")));
  EXPECT_EQ(last("agent.taskCancelRequested")->payload,
            (Json{{"reason", "user"}, {"ocrRequestId", "agent-ocr"}, {"translationRequestId", "agent-9"}}));
  translation_.cancel();
  EXPECT_EQ(failureOf(std::move(translating)), "可视化翻译任务已取消");
}

// The agent's stop reaches the local translation it started, through the main window's cancel
// message: the running translation is cancelled by its request id and its window comes back. The
// translation target stands in for the main window's translation service, whose pipelines cancel
// on the real worker in their own tests.
TEST_F(AgentToolsTest, AStopCancelsTheRunningLocalTranslationByItsRequestId) {
  MessageRegistry mainWindow(MessageRegistry::failWith("UNKNOWN"));
  std::vector<QString> cancelled;
  std::vector<Kind> restored;
  AgentCancelTargets targets;
  targets.cancelTranslation = [&cancelled](QString id) -> QCoro::Task<void> {
    cancelled.push_back(id);
    co_return;
  };
  targets.restoreWindow = [&restored](Kind kind) -> QCoro::Task<void> {
    restored.push_back(kind);
    co_return;
  };
  registerAgentCancelMessage(mainWindow, std::move(targets));
  AiAgentToolServices tools(
      [&mainWindow, this](Kind kind, MessageName method, Json payload) {
        if (method != kAgentTaskCancelRequested) return answer(kind, method.toQString(), std::move(payload));
        MessageContext call;
        call.method = method.toQString();
        call.payload = std::move(payload);
        return mainWindow.dispatch(std::move(call));
      },
      {translation_, capture_, color_}, [this](AiAgentToolServices::TopologyReader read) { return grab(std::move(read)); });
  auto translating = tools.translateVisually({"hi", std::nullopt, "en", "zh", std::nullopt, std::nullopt, "agent-7"});
  waitForTask(tools.requestTaskCancel(std::nullopt));
  EXPECT_EQ(cancelled, std::vector<QString>{"agent-7"});
  EXPECT_EQ(restored, std::vector<Kind>{Kind::translation});
  translation_.cancel();
  EXPECT_EQ(failureOf(std::move(translating)), "可视化翻译任务已取消");
}

// The window goes while the main window answers a start: what resumes touches neither the services
// nor the hubs, which their window owned; the services' memory is overwritten as a reused
// allocation would be.
TEST_F(AgentToolsTest, StartsWhoseWindowWentTouchNothingOfIt) {
  struct Case {
    const char* method;
    Json reply;
    std::function<QCoro::Task<void>(AiAgentToolServices&)> start;
    std::string failure;
  };
  const std::vector<Case> cases{
      {"toolWindow.requestCapture", Json{{"accepted", true}},
       [](AiAgentToolServices& tools) -> QCoro::Task<void> { co_await tools.startInteractiveCapture(); },
       ChannelError::windowClosed().what()},
      {"colorPicker.globalRequested", Json::object(),
       [](AiAgentToolServices& tools) -> QCoro::Task<void> { co_await tools.startColorPick(); },
       ChannelError::windowClosed().what()},
      {"toolWindow.openTarget", Json{{"accepted", false}, {"reason", "busy"}},
       [](AiAgentToolServices& tools) -> QCoro::Task<void> {
         // Named first: a temporary inside the awaited call is destroyed twice by GCC 12.
         AiAgentVisualTranslationRequest request{.text = "你好", .source = "zh-Hans", .target = "en", .requestId = "agent-1"};
         QCoro::Task<AiAgentWindowAnswer> translating = tools.translateVisually(std::move(request));
         co_await std::move(translating);
       },
       "翻译界面启动失败：busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    held_ = QString::fromLatin1(c.method);
    gate_ = Completion<bool>();
    replies_[held_] = c.reply;
    common::testing::WipedRoom<AiAgentToolServices> room(0xA5);
    AiAgentToolServices& gone = room.make(invoke(), AiAgentToolServices::Hubs{translation_, capture_, color_}, grabber());
    QCoro::Task<void> starting = c.start(gone);
    const std::size_t sentBefore = sent_.size();
    room.end();
    gate_.complete(true);
    EXPECT_EQ(failureOf(std::move(starting)), c.failure);
    EXPECT_EQ(sent_.size(), sentBefore) << "nothing more was asked of the main window";
  }
}

TEST(AgentHubsTest, NewWaitsFailOldOnesAndTheCancelHookRunsOnce) {
  AiAgentVisualCaptureHub capture;
  capture.begin("a");
  auto first = capture.wait();
  capture.begin("b");
  EXPECT_EQ(failureOf(std::move(first)), "已有一个可视化截图任务正在等待确认");
  capture.cancel();
  EXPECT_EQ(failureOf(capture.wait()), "没有正在等待确认的可视化截图任务");

  AiAgentVisualColorHub color(std::chrono::milliseconds(20));
  color.begin();
  EXPECT_NE(failureOf(color.wait()), "no failure") << "the wait has a limit";

  AiAgentVisualTranslationHub translation;
  translation.begin("a");
  auto a = translation.wait("a");
  translation.begin("b");
  EXPECT_EQ(failureOf(std::move(a)), "可视化翻译任务已被新的任务替换");

  AiAgentVisualCancellationHub cancellation;
  waitForTask(cancellation.cancel());  // no hook: nothing
  int runs = 0;
  cancellation.setHook([&runs]() -> QCoro::Task<void> {
    ++runs;
    throw std::runtime_error("the main window is gone");
    co_return;
  });
  waitForTask(cancellation.cancel());
  EXPECT_EQ(runs, 1) << "its failure is dropped";
}

}  // namespace
}  // namespace app
