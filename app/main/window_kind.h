#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace app {

// What one engine becomes, decided once at its start.
// `unreadable`: a launch text that no secondary kind accepts; that engine does not start.
enum class WindowKind { screenshotBubble, toolGroup, diagnosticRun, main, unreadable };

// The launch-text recognisers of the two secondary kinds; a recogniser never throws.
struct LaunchKindParsers {
  std::function<bool(const QString& launchText)> screenshotBubble;
  std::function<bool(const QString& launchText)> toolGroup;

  // A bubble's text must read as ScreenshotBubbleLaunchArgs, a tool group's text
  // must read as ToolWindowGroupLaunchArgs.
  static LaunchKindParsers standard();
};

inline constexpr char kVisibleAgentWorkflowArgument[] = "--visible-agent-workflow";

// Bubble, then tool group on the launch text; any other launch text is unreadable: only an engine
// started without one is the main window (or the diagnostic run when the command line holds
// "--visible-agent-workflow" exactly).
WindowKind chooseWindowKind(const QString& launchText, const std::vector<std::string>& arguments,
                            const LaunchKindParsers& parsers = LaunchKindParsers::standard());

}  // namespace app
