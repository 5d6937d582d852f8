#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace app {

// What one engine becomes, decided once at its start.
enum class WindowKind { screenshotBubble, toolGroup, diagnosticRun, main };

// The launch-text recognisers of the two secondary kinds; a recogniser never throws.
struct LaunchKindParsers {
  std::function<bool(const QString& launchText)> screenshotBubble;
  std::function<bool(const QString& launchText)> toolGroup;

  // JSON with "windowType" "screenshotBubble" / "toolGroup" and a non-empty "mainWindowId"; a
  // tool group also needs a "group" object and, when present, a "payload" object.
  static LaunchKindParsers standard();
};

inline constexpr char kVisibleAgentWorkflowArgument[] = "--visible-agent-workflow";

// Bubble, then tool group on the launch text; then the diagnostic run when the command line holds
// "--visible-agent-workflow" exactly; otherwise the main window.
WindowKind chooseWindowKind(const QString& launchText, const std::vector<std::string>& arguments,
                            const LaunchKindParsers& parsers = LaunchKindParsers::standard());

}  // namespace app
