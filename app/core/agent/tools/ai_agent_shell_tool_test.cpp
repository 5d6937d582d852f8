#include "app/core/agent/tools/ai_agent_script_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "common/wait_for_task.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

using common::Json;
using common::waitForTask;

class ShellToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AiAgentCapabilityPreferences switches(Prefs([this] { return &store; }));
    waitForTask(switches.setEnabled(AiAgentCapability::shell, true));
    AiAgentScriptTools::registerOn(registry);
  }

  AiAgentToolResult run(Json arguments, common::CancelToken cancellation = {}) {
    AiAgentToolExecutionContext context;
    context.permissionMode = AiAgentPermissionMode::full;
    context.cancellation = cancellation;
    return waitForTask(registry.execute(AiAgentToolCall{"c", "shell.run", std::move(arguments)}, context));
  }

  // Whether the process whose pid the command wrote to `file` is still alive.
  bool alive(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const int pid = f.readAll().trimmed().toInt();
    if (pid <= 0) return false;
    // A zombie counts as gone: it has been killed and only waits to be reaped.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray fields = stat.readAll();
    const qsizetype close = fields.lastIndexOf(')');
    return close > 0 && close + 2 < fields.size() && fields[close + 2] != 'Z';
  }

  QTemporaryDir dir;
  platform::PreferenceStore store{dir.filePath("preferences.json")};
  AiAgentToolRegistry registry{AiAgentCapabilityPreferences(Prefs([this] { return &store; }))};
};

TEST_F(ShellToolTest, ReportsExitCodesAndOutput) {
  const auto ok = run(Json::object({{"command", "printf 'héllo'; printf oops >&2"}, {"shell", " CMD "}}));
  ASSERT_TRUE(ok.ok) << ok.content().toStdString();
  EXPECT_EQ(common::writeJson(*ok.data),
            R"({"shell":"CMD","exitCode":0,"stdout":"héllo","stderr":"oops","stdoutTruncated":false,"stderrTruncated":false,"timedOut":false})");

  const auto three = run(Json::object({{"command", "exit 3"}}));
  EXPECT_FALSE(three.ok);
  EXPECT_EQ(three.code, "processExitedNonZero");
  EXPECT_EQ(three.error, "命令退出码：3");
  EXPECT_EQ(run(Json::object({{"command", "echo bad >&2; exit 1"}})).error, "bad\n");

  const auto workdir = run(Json::object({{"command", "pwd"}, {"workingDirectory", dir.path().toStdString()}}));
  EXPECT_EQ((*workdir.data)["stdout"], (QDir(dir.path()).canonicalPath() + "\n").toStdString());
}

TEST_F(ShellToolTest, RefusesBadArguments) {
  EXPECT_EQ(run(Json::object({{"command", "  "}})).error, "command 不能为空");
  EXPECT_EQ(run(Json::object({{"command", "true"}, {"workingDirectory", "/no/such/dir"}})).error, "工作目录不存在");
  EXPECT_EQ(run(Json::object({{"command", "true"}, {"shell", "zsh"}})).code, "invalidArguments");
  EXPECT_EQ(run(Json::object({{"command", "true"}, {"timeoutMs", "5000"}})).code, "toolFailed");
}

// Bytes that are not text: the process ran and exited, and what it wrote is shown safely.
TEST_F(ShellToolTest, BinaryOutputHasItsOwnCodeAndASafeRendering) {
  const auto binary = run(Json::object({{"command", "printf 'ok\\351\\033[31m'; exit 0"}}));
  EXPECT_FALSE(binary.ok);
  EXPECT_EQ(binary.code, "binaryOutput");
  EXPECT_EQ((*binary.data)["exitCode"], 0);
  EXPECT_EQ((*binary.data)["stdout"], "ok\uFFFD\uFFFD[31m");
}

TEST_F(ShellToolTest, CutsLongOutputOnCharacters) {
  const auto longOutput = run(Json::object({{"command", "head -c 25000 /dev/zero | tr '\\0' a"}}));
  EXPECT_TRUE((*longOutput.data)["stdoutTruncated"].get<bool>());
  EXPECT_EQ((*longOutput.data)["stdout"], std::string(20000, 'a') + "\n…（输出已截断）");
  // 50 is raised to 1000; the cut does not split the four-byte emoji.
  const auto emoji = run(Json::object({{"command", "for i in $(seq 600); do printf '😀'; done"}, {"maxOutputChars", 50}}));
  const QString text = QString::fromStdString((*emoji.data)["stdout"].get<std::string>());
  EXPECT_EQ(text, QString("😀").repeated(500) + "\n…（输出已截断）");
}

TEST_F(ShellToolTest, StopKillsTheWholeProcessGroupAtOnce) {
  const QString child = dir.filePath("child.pid");
  const QString grandchild = dir.filePath("grandchild.pid");
  const std::string command = QString("sh -c 'sleep 100 & echo $! > %1; wait' & echo $! > %2; sleep 100")
                                  .arg(grandchild, child)
                                  .toStdString();
  common::CancelToken stop;
  QTimer::singleShot(500, [stop]() mutable { stop.cancel(); });
  QElapsedTimer clock;
  clock.start();
  const auto result = run(Json::object({{"command", command}}), stop);
  EXPECT_EQ(result.code, "cancelled");
  EXPECT_LT(clock.elapsed(), 5000);
  // SIGKILL is delivered at once; reaping by init may lag a moment.
  QElapsedTimer settle;
  settle.start();
  while ((alive(child) || alive(grandchild)) && settle.elapsed() < 3000) QThread::msleep(20);
  EXPECT_FALSE(alive(child));
  EXPECT_FALSE(alive(grandchild));
}

// A background child left in the command's group does not outlive the command.
TEST_F(ShellToolTest, ABackgroundChildEndsWithTheCommand) {
  const QString background = dir.filePath("background.pid");
  const std::string started = QString("sleep 300 & echo $! > %1; echo started").arg(background).toStdString();
  const auto ended = run(Json::object({{"command", started}}));
  EXPECT_TRUE(ended.ok) << ended.content().toStdString();
  EXPECT_EQ((*ended.data)["stdout"], "started\n");
  QElapsedTimer settle;
  settle.start();
  while (alive(background) && settle.elapsed() < 3000) QThread::msleep(20);
  EXPECT_FALSE(alive(background));
}

// A child that leaves the command's session (setsid), and a grandchild whose parent exited at once
// (a double fork), survive neither the command's exit nor a stop.
TEST_F(ShellToolTest, ChildrenThatLeaveTheSessionEndWithTheCommandAndAtAStop) {
  const QString direct = dir.filePath("direct.pid");
  const QString orphan = dir.filePath("orphan.pid");
  const QString escaping = QString("setsid sleep 300 & echo $! > %1; (setsid sh -c 'sleep 300 & echo $! > %2' &); "
                                   "while [ ! -s %2 ]; do sleep 0.05; done; ")
                               .arg(direct, orphan);
  const auto settled = [&] {
    QElapsedTimer settle;
    settle.start();
    while ((alive(direct) || alive(orphan)) && settle.elapsed() < 3000) QThread::msleep(20);
    return !alive(direct) && !alive(orphan);
  };

  const auto ended = run(Json::object({{"command", (escaping + "echo started").toStdString()}}));
  EXPECT_TRUE(ended.ok) << ended.content().toStdString();
  EXPECT_EQ((*ended.data)["stdout"], "started\n");
  EXPECT_TRUE(settled()) << "survived the command's exit";

  QFile::remove(direct);
  QFile::remove(orphan);
  common::CancelToken stop;
  QTimer::singleShot(800, [stop]() mutable { stop.cancel(); });
  const auto stopped = run(Json::object({{"command", (escaping + "sleep 100").toStdString()}}), stop);
  EXPECT_EQ(stopped.code, "cancelled");
  ASSERT_TRUE(QFile::exists(orphan)) << "the command had not started both children when stopped";
  EXPECT_TRUE(settled()) << "survived the stop";
}

TEST_F(ShellToolTest, TimeOutKillsTheWholeProcessGroup) {
  const QString grandchild = dir.filePath("grandchild.pid");
  const std::string command = QString("sh -c 'sleep 100 & echo $! > %1; wait' & printf started; wait").arg(grandchild).toStdString();
  const auto result = run(Json::object({{"command", command}, {"timeoutMs", 10}}));  // raised to 1000
  EXPECT_EQ(result.code, "timeout");
  EXPECT_EQ(result.error, "命令执行超时，进程已终止");
  EXPECT_TRUE((*result.data)["timedOut"].get<bool>());
  EXPECT_EQ((*result.data)["stdout"], "started");
  QElapsedTimer settle;
  settle.start();
  while (alive(grandchild) && settle.elapsed() < 3000) QThread::msleep(20);
  EXPECT_FALSE(alive(grandchild));
}

}  // namespace
}  // namespace app
