#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

#include "common/coded_failure.h"

namespace app {

// A visible, titled top-level window of the desktop.
struct AiAgentDesktopWindow {
  std::int64_t handle = 0;
  QString title;
  std::int64_t processId = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The desktop menu's application a launch name resolved to.
struct AiAgentDesktopEntryMatch {
  QString name;
  QString appId;
};

struct AiAgentLaunchOutcome {
  QString application;  // the name as given, or the resolved program of a desktop entry
  QStringList arguments;
  std::optional<QString> workingDirectory;
  std::int64_t pid = 0;
  std::optional<AiAgentDesktopEntryMatch> desktopEntry;  // none for a program started directly
};

struct AiAgentFocusOutcome {
  AiAgentDesktopWindow window;
};

struct AiAgentClickOutcome {
  int x = 0;
  int y = 0;
  QString button;  // "left", "right" or "middle"
};

struct AiAgentDragOutcome {
  int startX = 0;
  int startY = 0;
  int endX = 0;
  int endY = 0;
  int durationMs = 0;
};

struct AiAgentTypeOutcome {
  qsizetype characters = 0;
};

// How far typing got before it stopped.
struct AiAgentTypeProgress {
  qsizetype characters = 0;
  qsizetype typedCharacters = 0;
};

struct AiAgentHotkeyOutcome {
  QStringList keys;  // upper-cased, in the order pressed
};

// What an operation had done or chosen when the desktop refused it, for the refusal's answer.
using AiAgentComputerAttempt = std::variant<std::monostate, AiAgentFocusOutcome, AiAgentClickOutcome, AiAgentDragOutcome,
                                            AiAgentTypeProgress, AiAgentHotkeyOutcome>;

// The desktop refused an operation or did not take all of its input: the windows tools answer it
// with its code and message as their data, not as a failed call.
class AiAgentComputerRefusal : public common::CodedFailure {
 public:
  AiAgentComputerRefusal(const QString& code, const QString& message, AiAgentComputerAttempt attempt = {})
      : CodedFailure(code, message), attempt_(std::move(attempt)) {}
  const AiAgentComputerAttempt& attempt() const { return attempt_; }

 private:
  AiAgentComputerAttempt attempt_;
};

// An operation that could not run at all (a program that cannot be started); what() is the text
// the windows tools answer with.
class AiAgentComputerFailure : public common::CodedFailure {
 public:
  explicit AiAgentComputerFailure(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("windowsServiceFailed"), message, nullptr) {}
};

}  // namespace app
