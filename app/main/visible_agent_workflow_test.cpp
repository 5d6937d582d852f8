// The visible agent workflow's own rules (where its artefacts go, which windows it takes, where it
// drags) and its failure path: the report names the error and the steps before it, the tool windows
// are disposed, the source program it started is ended and the process exits with 1. The desktop
// here is a recording stand-in; the whole run on the test display is a whole-program test.
#include "app/main/visible_agent_workflow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/core/agent/desktop/ai_agent_computer_service.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

using common::Json;

class ScriptedDesktop final : public AiAgentComputerService {
 public:
  std::vector<AiAgentDesktopWindow> windows;
  std::vector<std::string> calls;
  QCoro::Task<AiAgentLaunchOutcome> launch(QString application, QStringList, std::optional<QString>, bool) override {
    calls.push_back("launch " + application.toStdString());
    windows.push_back({7, QStringLiteral("Paint - x"), 4242, 10, 20, 300, 200});
    co_return AiAgentLaunchOutcome{application, {}, std::nullopt, 4242, std::nullopt};
  }
  QCoro::Task<std::vector<AiAgentDesktopWindow>> listWindows() override { co_return windows; }
  QCoro::Task<AiAgentFocusOutcome> focus(std::optional<std::int64_t> handle, std::optional<QString>, bool) override {
    calls.push_back("focus " + std::to_string(handle.value_or(0)));
    for (const AiAgentDesktopWindow& window : windows) {
      if (window.handle == handle) co_return AiAgentFocusOutcome{window};
    }
    co_return AiAgentFocusOutcome{};
  }
  QCoro::Task<AiAgentClickOutcome> click(QString button, int x, int y) override { co_return AiAgentClickOutcome{x, y, button}; }
  QCoro::Task<AiAgentDragOutcome> drag(int sx, int sy, int ex, int ey, int ms) override {
    co_return AiAgentDragOutcome{sx, sy, ex, ey, ms};
  }
  QCoro::Task<AiAgentTypeOutcome> type(QString text) override { co_return AiAgentTypeOutcome{text.size()}; }
  QCoro::Task<AiAgentHotkeyOutcome> hotkey(QStringList keys) override { co_return AiAgentHotkeyOutcome{keys}; }
};

TEST(VisibleAgentWorkflowTest, WindowsFoldersAndDragPoints) {
  EXPECT_EQ(visibleWorkflowArtifactsFolder("/work/app"), "/work/artifacts/visible-agent-workflow");
  EXPECT_EQ(visibleWorkflowArtifactsFolder("/work/run"), "/work/run/artifacts/visible-agent-workflow");
  EXPECT_TRUE(isSourceWindow({{"title", "KolourPaint"}}));
  EXPECT_TRUE(isSourceWindow({{"title", "无标题 - 画图"}}));
  EXPECT_FALSE(isSourceWindow({{"title", "Tolvane"}}));
  EXPECT_TRUE(isAnnotationEditorWindow({{"title", "标注编辑"}, {"processId", 1}}, 2));
  EXPECT_FALSE(isAnnotationEditorWindow({{"title", "tolvane_app"}, {"processId", 2}, {"width", 900}, {"height", 700}}, 2));
  EXPECT_TRUE(isAnnotationEditorWindow({{"title", "Tolvane"}, {"processId", 2}, {"width", 700}, {"height", 500}}, 2));
  EXPECT_FALSE(isAnnotationEditorWindow({{"title", "Tolvane"}, {"processId", 2}, {"width", 700}}, 2)) << "no height is 0";
  EXPECT_EQ(clampInt(5, 10, 3), 10) << "an upper bound below the lower gives the lower";
  EXPECT_EQ(clampInt(5, 0, 3), 3);

  // A 1000 x 800 window showing an 800 x 600 region: 976 x 668 available, scale 668 / 600, the
  // image 890.67 x 668 at (54.67, 56).
  const VisibleWorkflowDrags drags = visibleWorkflowDrags(QRect(0, 0, 1000, 800), QSize(800, 600));
  EXPECT_EQ(drags.rectStart, QPoint(162, 136));
  EXPECT_EQ(drags.rectEnd, QPoint(429, 337));
  EXPECT_EQ(drags.maskStart, QPoint(518, 216));
  EXPECT_EQ(drags.maskEnd, QPoint(785, 430));
  // A region wider than the window's room: the ends stay on the image.
  const VisibleWorkflowDrags narrow = visibleWorkflowDrags(QRect(100, 50, 724, 632), QSize(800, 100));
  EXPECT_LE(narrow.maskEnd.x(), 100 + 12 + 700);
}

TEST(VisibleAgentWorkflowTest, AFailedRunReportsItsStepsAndEndsWhatItStarted) {
  QTemporaryDir work;
  ScriptedDesktop desktop;
  int disposed = 0;
  std::optional<qint64> terminated;
  std::optional<int> exitCode;
  QString printed;
  VisibleAgentWorkflowDependencies d;
  d.desktop = &desktop;
  d.captureScreen = []() -> QCoro::Task<QString> {
    throw std::runtime_error("no display");
    co_return QString();
  };
  d.initializeToolWindows = []() -> QCoro::Task<void> { co_return; };
  d.disposeToolWindows = [&disposed]() -> QCoro::Task<void> {
    ++disposed;
    co_return;
  };
  d.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
  d.source = VisibleWorkflowSource{"kolourpaint", {}};
  d.workingDirectory = work.path();
  d.processId = 1;
  d.print = [&printed](const QString& text) { printed += text; };
  d.terminate = [&terminated](qint64 pid) { terminated = pid; };
  d.exitProcess = [&exitCode](int code) { exitCode = code; };

  const Json report = common::waitForTask(runVisibleAnnotationWorkflow(std::move(d)));
  EXPECT_EQ(report["ok"], false);
  EXPECT_EQ(report["error"], "生产截图失败：no display") << "three attempts, then the last error";
  EXPECT_EQ(report["steps"], (Json::array({"initializeToolWindows", "launchSource", "findSourceWindow", "focusSourceWindow"})));
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"schema", "task", "ok", "error", "stack", "steps", "reportPath"}));
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(terminated, 4242) << "the source program it started";
  EXPECT_EQ(disposed, 1);
  QFile written(work.filePath("artifacts/visible-agent-workflow/report.json"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(written.readAll());
  EXPECT_EQ(text, printed);
  EXPECT_TRUE(text.contains(QStringLiteral("生产截图失败"))) << "written as it is, not escaped";
  EXPECT_TRUE(text.contains("\n  \"schema\"")) << "two-space indentation";
}

}  // namespace
}  // namespace app
