#include "app/core/agent/tools/ai_agent_script_tools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

#include <signal.h>
#include <unistd.h>

#include "app/core/agent/tools/ai_agent_text_limits.h"
#include "app/core/agent/tools/ai_agent_tool_arguments.h"
#include "common/async_event.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr auto kShellProgram = "/bin/sh";
constexpr int kGraceMs = 2000;
const auto kOutputMarker = QStringLiteral("\n…（输出已截断）");

// What the process did so far; signals reach it queued, so the waiting coroutine never resumes
// inside a QProcess emission.
struct ShellRun {
  QByteArray stdoutBytes;
  QByteArray stderrBytes;
  bool stdoutCut = false;
  bool stderrCut = false;
  qsizetype byteLimit = 0;
  bool finished = false;
  bool failedToStart = false;
  bool timedOut = false;
  bool graceOver = false;
  bool cancelled = false;
  int exitCode = -1;
  QString startError;
  common::AsyncEvent wake;

  void notify() { wake.set(); }
  void append(QByteArray& into, bool& cut, const QByteArray& more) {
    const qsizetype room = byteLimit - into.size();
    if (more.size() > room) cut = true;
    into.append(more.left(std::max<qsizetype>(room, 0)));
  }
};

// Bytes that are not UTF-8, shown safely: malformed sequences and control characters other than
// line feed, carriage return and tab become U+FFFD.
QString binaryRendering(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\n' && u != '\r' && u != '\t') || u == 0x7f) c = QChar::ReplacementCharacter;
  }
  return text;
}

// The command runs under the reaper beside the program (or the one an absolute path in
// TOLVANE_COMMAND_REAPER names, for programs that do not lie beside it), which adopts everything
// the command starts, also what calls setsid, and ends all of it when the command exits or it is
// told to stop.
QString reaperProgram() {
  const QString configured = qEnvironmentVariable("TOLVANE_COMMAND_REAPER");
  if (QFileInfo(configured).isAbsolute()) return configured;
  return QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane_command_reaper");
}

// The reaper ends the command and every descendant, then itself.
void stopReaper(qint64 reaper) {
  if (reaper > 0) ::kill(static_cast<pid_t>(reaper), SIGTERM);
}

// A reaper still ending the command is let go once it has: deleting a running QProcess would kill
// the reaper and leave what it has not ended yet to init.
struct ProcessDeleter {
  void operator()(QProcess* process) const {
    if (process->state() == QProcess::NotRunning) {
      process->deleteLater();
      return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    stopReaper(process->processId());
  }
};

class ShellExecutor final : public AiAgentToolExecutor {
 public:
  QCoro::Task<AiAgentToolResult> execute(AiAgentToolCall call, const AiAgentToolExecutionContext& context) override {
    common::CancelToken cancellation = context.cancellation;
    const auto command = common::trimmedText(call.arguments, "command");
    if (!command) co_return invalidToolArguments(call, QStringLiteral("command 不能为空"));
    const QString shell = common::trimmedText(call.arguments, "shell").value_or(QStringLiteral("shell"));
    const auto workingDirectory = common::trimmedText(call.arguments, "workingDirectory");
    if (workingDirectory && !QFileInfo(*workingDirectory).isDir()) {
      co_return invalidToolArguments(call, QStringLiteral("工作目录不存在"));
    }
    const auto timeoutMs = std::clamp<std::int64_t>(common::jsonTruncated(call.arguments, "timeoutMs").value_or(30000), 1000, 600000);
    const auto maxChars =
        std::clamp<std::int64_t>(common::jsonTruncated(call.arguments, "maxOutputChars").value_or(20000), 1000, 100000);
    const QString form = shell.toLower();
    if (form != QLatin1String("powershell") && form != QLatin1String("cmd") && form != QLatin1String("shell")) {
      co_return invalidToolArguments(call, QStringLiteral("shell 仅支持 shell、powershell 或 cmd，均由 /bin/sh 执行"));
    }
    if (cancellation.isCancelled()) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
    }

    QElapsedTimer stopwatch;
    stopwatch.start();
    auto run = std::make_shared<ShellRun>();
    // Enough bytes for maxChars units of any text; the cut is made on characters afterwards.
    run->byteLimit = static_cast<qsizetype>(maxChars) * 4 + 4;
    std::unique_ptr<QProcess, ProcessDeleter> process(new QProcess);
    process->setProgram(reaperProgram());
    // The command is one argument of the vector: nothing else is spliced into shell text.
    process->setArguments({QString::fromLatin1(kShellProgram), QStringLiteral("-c"), *command});
    if (workingDirectory) process->setWorkingDirectory(*workingDirectory);
    process->setChildProcessModifier([] { ::setpgid(0, 0); });

    QProcess* raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [run, raw] {
      run->append(run->stdoutBytes, run->stdoutCut, raw->readAllStandardOutput());
    });
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, [run, raw] {
      run->append(run->stderrBytes, run->stderrCut, raw->readAllStandardError());
    });
    QObject::connect(
        raw, &QProcess::finished, raw,
        [run, raw](int exitCode, QProcess::ExitStatus status) {
          run->append(run->stdoutBytes, run->stdoutCut, raw->readAllStandardOutput());
          run->append(run->stderrBytes, run->stderrCut, raw->readAllStandardError());
          run->exitCode = status == QProcess::NormalExit ? exitCode : -1;
          run->finished = true;
          run->notify();
        },
        Qt::QueuedConnection);
    QObject::connect(
        raw, &QProcess::errorOccurred, raw,
        [run, raw](QProcess::ProcessError error) {
          if (error != QProcess::FailedToStart) return;
          run->failedToStart = true;
          run->startError = QStringLiteral("无法启动 %1：%2").arg(raw->program(), raw->errorString());
          run->notify();
        },
        Qt::QueuedConnection);

    // Owned by the process, whose deletion is deferred: the waiter may end inside this timer's signal.
    auto* deadline = new QTimer(raw);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, raw, [run, raw, deadline] {
      if (!run->timedOut) {
        run->timedOut = true;
        stopReaper(raw->processId());
        deadline->start(kGraceMs);
      } else {
        run->graceOver = true;
      }
      run->notify();
    });
    const int cancelId = cancellation.onCancel([run, raw = QPointer<QProcess>(raw)](const QString&) {
      run->cancelled = true;
      if (raw) stopReaper(raw->processId());
      run->notify();
    });

    raw->start(QIODevice::ReadOnly);
    deadline->start(static_cast<int>(timeoutMs));
    while (!run->finished && !run->failedToStart && !run->graceOver && !run->cancelled) {
      co_await run->wake.wait();
      run->wake = common::AsyncEvent();
    }
    deadline->stop();
    cancellation.removeCallback(cancelId);
    const std::int64_t durationMs = stopwatch.elapsed();

    if (run->cancelled) {
      co_return AiAgentToolResult::failure(call.id, call.name, QStringLiteral("cancelled"), QStringLiteral("任务已取消"));
    }
    auto startFailure = [&](QString error) {
      auto result = AiAgentToolResult::failure(call.id, call.name, QStringLiteral("processStartFailed"), std::move(error));
      result.durationMs = durationMs;
      return result;
    };
    if (run->failedToStart) co_return startFailure(run->startError);

    QString stdoutText;
    QString stderrText;
    // The reaper's code for a stop it was told to make is not the command's.
    int exitCode = run->timedOut ? -1 : run->exitCode;
    bool binary = false;
    if (run->finished) {
      const auto out = decodeUtf8Prefix(run->stdoutBytes, run->stdoutCut);
      const auto err = decodeUtf8Prefix(run->stderrBytes, run->stderrCut);
      binary = !out || !err;
      stdoutText = out ? *out : binaryRendering(run->stdoutBytes);
      stderrText = err ? *err : binaryRendering(run->stderrBytes);
    } else {
      exitCode = -1;
      stderrText = QStringLiteral("进程已终止，但仍有输出未结束");
    }
    const BoundedText out = boundedText(stdoutText, maxChars, kOutputMarker);
    const BoundedText err = boundedText(stderrText, maxChars, kOutputMarker);
    // Bytes dropped beyond the collection bound count as cut even when the text fits.
    const bool outCut = out.truncated || run->stdoutCut;
    const bool errCut = err.truncated || run->stderrCut;

    AiAgentToolResult result;
    result.callId = call.id;
    result.toolName = call.name;
    result.ok = !run->timedOut && exitCode == 0;
    result.data = Json::object({{"shell", shell.toStdString()},
                                {"exitCode", exitCode},
                                {"stdout", out.text.toStdString()},
                                {"stderr", err.text.toStdString()},
                                {"stdoutTruncated", outCut},
                                {"stderrTruncated", errCut},
                                {"timedOut", run->timedOut}});
    if (binary) {
      result.ok = false;
      result.code = QStringLiteral("binaryOutput");
      result.error = QStringLiteral("命令输出含有不是 UTF-8 文本的二进制内容，已用替换字符显示（退出码：%1）").arg(exitCode);
    } else if (run->timedOut) {
      result.code = QStringLiteral("timeout");
      result.error = QStringLiteral("命令执行超时，进程已终止");
    } else if (exitCode != 0) {
      result.code = QStringLiteral("processExitedNonZero");
      result.error = err.text.isEmpty() ? QStringLiteral("命令退出码：%1").arg(exitCode) : err.text;
    }
    result.durationMs = durationMs;
    co_return result;
  }
};

}  // namespace

AiAgentToolDefinition AiAgentScriptTools::definition() {
  const auto described = [](const char* type, const char* description) {
    return Json::object({{"type", type}, {"description", description}});
  };
  Json shell = described("string", "默认 shell；三种取值都由 /bin/sh 执行，powershell 与 cmd 仅为兼容保留。");
  shell["enum"] = Json::array({"powershell", "cmd", "shell"});
  return {"shell.run", "在用户授权的电脑上通过 /bin/sh 运行命令，返回退出码、标准输出和错误输出。",
          Json::object({{"type", "object"},
                        {"properties", Json::object({{"command", described("string", "要执行的命令，交给 /bin/sh -c 执行。")},
                                                     {"shell", shell},
                                                     {"workingDirectory", described("string", "可选工作目录。")},
                                                     {"timeoutMs", described("integer", "超时时间，默认 30000，范围 1000-600000。")},
                                                     {"maxOutputChars", described("integer", "stdout/stderr 各自最多返回字符数，默认 20000。")}})},
                        {"required", Json::array({"command"})}}),
          AiAgentToolRisk::externalAction, AiAgentCapability::shell};
}

void AiAgentScriptTools::registerOn(AiAgentToolRegistry& registry) {
  registry.registerTool(definition(), std::make_shared<ShellExecutor>());
}

}  // namespace app
