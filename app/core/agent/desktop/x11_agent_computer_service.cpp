#include "app/core/agent/desktop/x11_agent_computer_service.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cmath>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include "app/core/agent/desktop/agent_launch_policy.h"
#include "platform/system/desktop_entries.h"
#include "platform/system/input_synthesis.h"
#include "platform/system/virtual_key.h"
#include "platform/system/window_list.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxWindows = 100;
constexpr int kMaxDragMs = 5000;
constexpr auto kFocusWait = 2000ms;
constexpr auto kFocusPoll = 50ms;
constexpr auto kDesktopLookupBudget = 2000ms;
// Clients read a changed keymap when they get to its notice; borrowed keys stay mapped this long
// around the key events.
constexpr auto kKeymapSettle = 100ms;
const auto kFocusLeft = QStringLiteral("目标窗口已不在前台，已拒绝输入；请先用 windows.focus 重新聚焦");

[[noreturn]] void refuse(const char* code, const QString& error, AiAgentComputerAttempt attempt = {}) {
  throw AiAgentComputerRefusal(QString::fromLatin1(code), error, std::move(attempt));
}

[[noreturn]] void refuseShell(const QString& program) {
  refuse("shellNotAllowed", QStringLiteral("未开启 shell 能力，不能启动 shell、解释器或带命令的终端：") + program);
}

// Windows virtual-key codes of the named keys; one letter or digit is its own code.
int virtualKeyOf(const QString& key) {
  static const QHash<QString, int> table{
      {"CTRL", 17},     {"CONTROL", 17},  {"ALT", 18},      {"SHIFT", 16},    {"TAB", 9},       {"ENTER", 13},
      {"RETURN", 13},   {"ESC", 27},      {"ESCAPE", 27},   {"SPACE", 32},    {"BACKSPACE", 8}, {"DELETE", 46},
      {"INSERT", 45},   {"HOME", 36},     {"END", 35},      {"PAGEUP", 33},   {"PAGEDOWN", 34}, {"UP", 38},
      {"DOWN", 40},     {"LEFT", 37},     {"RIGHT", 39},    {"F1", 112},      {"F2", 113},      {"F3", 114},
      {"F4", 115},      {"F5", 116},      {"F6", 117},      {"F7", 118},      {"F8", 119},      {"F9", 120},
      {"F10", 121},     {"F11", 122},     {"F12", 123}};
  if (key.size() == 1 && ((key[0] >= '0' && key[0] <= '9') || (key[0] >= 'A' && key[0] <= 'Z'))) {
    return key[0].unicode();
  }
  return table.value(key, 0);
}

int buttonNumber(const QString& name) {
  if (name == "left") return 1;
  if (name == "middle") return 2;
  if (name == "right") return 3;
  return 0;
}

struct LaunchTarget {
  QString program;
  QStringList arguments;
  QString workingDirectory;
  std::optional<platform::system::DesktopEntry> entry;
};

// A program path as process creation finds it: a path with a folder as it stands, else PATH.
QString findProgram(const QString& name) {
  if (name.contains('/')) {
    const QFileInfo file(name);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace

X11AgentComputerService::X11AgentComputerService() = default;

platform::system::WindowList& X11AgentComputerService::windows() const {
  if (!windows_) windows_ = std::make_unique<platform::system::WindowList>();
  return *windows_;
}

platform::system::InputSynthesis& X11AgentComputerService::input() const {
  if (!input_) input_ = std::make_unique<platform::system::InputSynthesis>();
  return *input_;
}

X11AgentComputerService::~X11AgentComputerService() = default;

bool X11AgentComputerService::isBlockedKey(const QString& key) {
  static const QStringList blocked{"WIN", "WINDOWS", "META", "COMMAND", "CMD", "SUPER", "HYPER"};
  return blocked.contains(key);
}

QCoro::Task<AiAgentLaunchOutcome> X11AgentComputerService::launch(QString application, QStringList arguments,
                                                                  std::optional<QString> workingDirectory,
                                                                  bool allowShells) {
  const QString name = application.trimmed();
  if (name.isEmpty()) refuse("invalidApplication", QStringLiteral("application 不能为空"));
  QString folder = workingDirectory.value_or(QString()).trimmed();
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    refuse("workingDirectoryNotFound", QStringLiteral("工作目录不存在：") + folder);
  }
  if (!allowShells) {
    if (const auto runner = commandRunnerName(name, arguments)) refuseShell(*runner);
  }
  LaunchTarget target{findProgram(name), arguments, folder, std::nullopt};
  if (target.program.isEmpty()) {
    // Not a program: an application of the desktop menu, looked up off the GUI thread.
    auto entry = co_await QtConcurrent::run([name] { return platform::system::findDesktopEntry(name, kDesktopLookupBudget); });
    if (!entry) throw AiAgentComputerFailure(QStringLiteral("无法启动 %1：既不是可执行文件，也没有匹配的桌面应用").arg(name));
    target.program = findProgram(entry->program);
    if (target.program.isEmpty()) {
      throw AiAgentComputerFailure(QStringLiteral("桌面应用 %1 的程序不存在：%2").arg(entry->name, entry->program));
    }
    target.arguments = entry->arguments + arguments;
    if (target.workingDirectory.isEmpty()) target.workingDirectory = entry->workingDirectory;
    target.entry = entry;
  }
  if (!allowShells) {
    if (const auto runner = commandRunnerName(target.program, target.arguments)) refuseShell(*runner);
  }
  qint64 pid = 0;
  if (!QProcess::startDetached(target.program, target.arguments, target.workingDirectory, &pid)) {
    throw AiAgentComputerFailure(QStringLiteral("无法启动程序：") + target.program);
  }
  AiAgentLaunchOutcome outcome;
  outcome.application = target.entry ? target.program : name;
  outcome.arguments = arguments;
  if (!folder.isEmpty()) outcome.workingDirectory = folder;
  outcome.pid = pid;
  if (target.entry) outcome.desktopEntry = AiAgentDesktopEntryMatch{target.entry->name, target.entry->id};
  co_return outcome;
}

std::vector<AiAgentDesktopWindow> X11AgentComputerService::windowEntries() const {
  std::vector<AiAgentDesktopWindow> entries;
  auto order = windows().stackingOrder();
  if (order.isEmpty()) order = windows().clientWindows();
  for (auto it = order.crbegin(); it != order.crend() && entries.size() < static_cast<size_t>(kMaxWindows); ++it) {
    const QString title = windows().title(*it);
    if (title.isEmpty()) continue;
    const QRect frame = windows().geometry(*it);
    if (frame.isEmpty()) continue;
    entries.push_back(AiAgentDesktopWindow{static_cast<std::int64_t>(*it), title, windows().processId(*it), frame.left(),
                                           frame.top(), frame.width(), frame.height()});
  }
  return entries;
}

QCoro::Task<std::vector<AiAgentDesktopWindow>> X11AgentComputerService::listWindows() { co_return windowEntries(); }

QCoro::Task<AiAgentFocusOutcome> X11AgentComputerService::focus(std::optional<std::int64_t> handle,
                                                                std::optional<QString> title, bool exact) {
  const std::vector<AiAgentDesktopWindow> entries = windowEntries();
  const AiAgentDesktopWindow* chosen = nullptr;
  const QString wanted = title.value_or(QString()).trimmed().toLower();
  for (const auto& entry : entries) {
    if (handle) {
      if (entry.handle == *handle) chosen = &entry;
    } else if (!wanted.isEmpty()) {
      const QString candidate = entry.title.toLower();
      if (exact ? candidate == wanted : candidate.contains(wanted)) chosen = &entry;
    }
    if (chosen) break;
  }
  if (!chosen) refuse("windowNotFound", QStringLiteral("没有找到匹配的可见窗口"));
  const AiAgentFocusOutcome outcome{*chosen};
  const auto id = static_cast<std::uint32_t>(outcome.window.handle);
  bool focused = windows().activeWindow() == id;
  if (!focused && windows().activateWindow(id)) {
    for (auto waited = 0ms; waited < kFocusWait && !focused; waited += kFocusPoll) {
      co_await QCoro::sleepFor(kFocusPoll);
      focused = windows().activeWindow() == id;
    }
  }
  if (!focused) refuse("focusFailed", QStringLiteral("窗口管理器拒绝切换前台窗口"), outcome);
  target_ = id;
  co_return outcome;
}

std::optional<AiAgentComputerRefusal> X11AgentComputerService::targetRefusal() const {
  if (!target_) return AiAgentComputerRefusal(QStringLiteral("noTargetWindow"), QStringLiteral("请先用 windows.focus 选择目标窗口"));
  if (windows().activeWindow() != *target_) return AiAgentComputerRefusal(QStringLiteral("targetWindowInactive"), kFocusLeft);
  return std::nullopt;
}

common::Expected<void> X11AgentComputerService::sendToTarget(const QList<QPoint>& points,
                                                             const std::function<common::Expected<void>()>& events) {
  std::optional<AiAgentComputerRefusal> outside;
  const common::Expected<void> sent = input().whileFocusIn(*target_, [&](QRect frame) -> common::Expected<void> {
    for (const QPoint point : points) {
      if (frame.contains(point)) continue;
      outside = AiAgentComputerRefusal(QStringLiteral("pointOutsideTargetWindow"),
                                       QStringLiteral("坐标 (%1, %2) 不在目标窗口内（%3, %4, %5×%6），已拒绝输入")
                                           .arg(point.x())
                                           .arg(point.y())
                                           .arg(frame.left())
                                           .arg(frame.top())
                                           .arg(frame.width())
                                           .arg(frame.height()));
      return common::Error{outside->code(), outside->message(), nullptr};
    }
    return events();
  });
  if (outside) throw *outside;
  if (!sent && sent.error().code == QLatin1String("focusElsewhere")) refuse("targetWindowInactive", kFocusLeft);
  return sent;
}

QCoro::Task<AiAgentClickOutcome> X11AgentComputerService::click(QString button, int x, int y) {
  const QString name = button.trimmed().toLower();
  const int number = buttonNumber(name);
  if (number == 0) refuse("invalidButton", QStringLiteral("button 仅支持 left、right 或 middle"));
  if (auto refused = targetRefusal()) throw *refused;
  bool moved = false;
  const common::Expected<void> sent = sendToTarget({QPoint(x, y)}, [&]() -> common::Expected<void> {
    if (common::Expected<void> move = input().movePointer(QPoint(x, y)); !move) return move;
    moved = true;
    return input().click(number);
  });
  if (!moved) refuse("cursorMoveFailed", QStringLiteral("无法移动鼠标到目标坐标"));
  const AiAgentClickOutcome outcome{x, y, name};
  if (!sent) refuse("inputSendFailed", QStringLiteral("X 服务器未接受完整鼠标输入"), outcome);
  co_return outcome;
}

QCoro::Task<AiAgentDragOutcome> X11AgentComputerService::drag(int startX, int startY, int endX, int endY,
                                                              int durationMs) {
  if (durationMs < 0 || durationMs > kMaxDragMs) {
    refuse("invalidDuration", QStringLiteral("durationMs 必须在 0 到 5000 之间"));
  }
  if (auto refused = targetRefusal()) throw *refused;
  // The frame is a rectangle: a straight path between two points in it stays in it, unless the
  // window moves meanwhile, which each step's own check catches.
  bool moved = false;
  const common::Expected<void> pressed = sendToTarget({QPoint(startX, startY), QPoint(endX, endY)}, [&]() -> common::Expected<void> {
    if (common::Expected<void> move = input().movePointer(QPoint(startX, startY)); !move) return move;
    moved = true;
    return input().buttonPress(1);
  });
  if (!moved) refuse("cursorMoveFailed", QStringLiteral("无法移动鼠标到拖拽起点"));
  if (!pressed) refuse("inputSendFailed", QStringLiteral("X 服务器未接受鼠标按下输入"));
  const int steps = durationMs > 0 ? 8 : 1;
  const auto pause = std::chrono::milliseconds(durationMs > 0 ? std::lround(durationMs / 8.0) : 0);
  for (int step = 1; step <= steps; ++step) {
    if (pause.count() > 0) co_await QCoro::sleepFor(pause);
    const QPoint point(static_cast<int>(std::lround(startX + (endX - startX) * static_cast<double>(step) / steps)),
                       static_cast<int>(std::lround(startY + (endY - startY) * static_cast<double>(step) / steps)));
    // Each step only while the focus is in the target and the point in its frame; a refused or
    // failed step never leaves the button held down.
    common::Expected<void> sent;
    try {
      sent = sendToTarget({point}, [&] { return input().movePointer(point); });
    } catch (const AiAgentComputerRefusal&) {
      (void)input().buttonRelease(1);
      throw;
    }
    if (!sent) {
      (void)input().buttonRelease(1);
      refuse("cursorMoveFailed", QStringLiteral("拖拽过程中无法移动鼠标"));
    }
  }
  const AiAgentDragOutcome outcome{startX, startY, endX, endY, durationMs};
  if (!input().buttonRelease(1).hasValue()) refuse("inputSendFailed", QStringLiteral("X 服务器未接受鼠标抬起输入"), outcome);
  co_return outcome;
}

QCoro::Task<AiAgentTypeOutcome> X11AgentComputerService::type(QString text) {
  if (text.isEmpty()) refuse("invalidText", QStringLiteral("输入文本不能为空"));
  if (auto refused = targetRefusal()) throw *refused;
  qsizetype typed = 0;
  // The refusal that stops typing; the borrowed keys go back first.
  const auto stopped = [&](const char* code, const QString& error) {
    input().restoreBorrowedKeys();
    return AiAgentComputerRefusal(QString::fromLatin1(code), error, AiAgentTypeProgress{text.size(), typed});
  };
  while (typed < text.size()) {
    const auto keys = input().prepareText(text.mid(typed));
    if (!keys || keys->consumed == 0) throw stopped("inputSendFailed", QStringLiteral("X 服务器未接受完整键盘输入"));
    if (keys->remapped) co_await QCoro::sleepFor(kKeymapSettle);
    // Counted per key: a stop reports every character that reached the target. Each key goes out
    // only while the server's own focus is in the target, checked with the server held.
    for (const auto& key : keys->keys) {
      if (auto refused = targetRefusal()) throw stopped("targetWindowInactive", refused->message());
      const common::Expected<void> sent = input().whileFocusIn(*target_, [&](QRect) { return input().typeKey(key); });
      if (!sent && sent.error().code == QLatin1String("focusElsewhere")) throw stopped("targetWindowInactive", kFocusLeft);
      if (!sent) throw stopped("inputSendFailed", QStringLiteral("X 服务器未接受完整键盘输入"));
      typed += key.units;
    }
    if (keys->remapped) {
      co_await QCoro::sleepFor(kKeymapSettle);
      input().restoreBorrowedKeys();
    }
  }
  co_return AiAgentTypeOutcome{text.size()};
}

QCoro::Task<AiAgentHotkeyOutcome> X11AgentComputerService::hotkey(QStringList keys) {
  QStringList normalized;
  for (const QString& key : keys) {
    const QString upper = key.trimmed().toUpper();
    if (!upper.isEmpty()) normalized << upper;
  }
  if (normalized.isEmpty() || normalized.size() > 6) {
    refuse("invalidKeys", QStringLiteral("keys 必须包含 1 到 6 个按键"));
  }
  for (const QString& key : normalized) {
    if (isBlockedKey(key)) refuse("blockedKey", QStringLiteral("禁止使用 Windows、Meta 或 Command 键"));
  }
  QList<std::uint32_t> keysyms;
  for (const QString& key : normalized) {
    const std::uint32_t keysym = platform::system::keysymForVirtualKey(virtualKeyOf(key));
    if (keysym == 0) refuse("invalidKey", QStringLiteral("不支持的按键：") + key);
    keysyms << keysym;
  }
  if (auto refused = targetRefusal()) throw *refused;
  bool ok = false;
  const common::Expected<void> sent = input().whileFocusIn(*target_, [&](QRect) -> common::Expected<void> {
    qsizetype pressed = 0;
    while (pressed < keysyms.size() && input().keyPress(keysyms[pressed])) ++pressed;
    ok = pressed == keysyms.size();
    // Whatever went down comes up again, in reverse order.
    while (pressed > 0) ok = input().keyRelease(keysyms[--pressed]).hasValue() && ok;
    return {};
  });
  if (!sent && sent.error().code == QLatin1String("focusElsewhere")) refuse("targetWindowInactive", kFocusLeft);
  const AiAgentHotkeyOutcome outcome{normalized};
  if (!ok) refuse("inputSendFailed", QStringLiteral("X 服务器未接受完整快捷键输入"), outcome);
  co_return outcome;
}

}  // namespace app
