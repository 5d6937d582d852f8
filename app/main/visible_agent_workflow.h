#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "common/json.h"

namespace app {

class AiAgentComputerService;

// The program the run opens as its source window; its window title names a paint program.
struct VisibleWorkflowSource {
  QString application;
  QStringList arguments;
};
// A paint program on PATH (KolourPaint), else a titled X message window as a stand-in.
std::optional<VisibleWorkflowSource> visibleWorkflowSourceOnThisDesktop();

// What the run drives: the desktop control of the agent, the app's own desktop grab, the tool
// windows of the main window and the process.
struct VisibleAgentWorkflowDependencies {
  AiAgentComputerService* desktop = nullptr;
  std::function<QCoro::Task<QString>()> captureScreen;  // the desktop PNG's path
  std::function<QCoro::Task<void>()> initializeToolWindows;
  std::function<QCoro::Task<void>(DesktopWindowKind, common::Json)> showToolWindow;
  std::function<QCoro::Task<common::Json>(DesktopWindowKind, MessageName, common::Json)> invokeToolWindow;
  std::function<QCoro::Task<void>()> disposeToolWindows;
  std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
  std::optional<VisibleWorkflowSource> source;
  QString workingDirectory;
  qint64 processId = 0;
  std::function<void(const QString&)> print;   // the report on standard output
  std::function<void(qint64 pid)> terminate;    // ends the launched source program
  std::function<void(int code)> exitProcess;    // after a failed run
};

// The folder of the run's artefacts: "artifacts/visible-agent-workflow" below the working directory,
// or below its parent when the working directory is the "app" folder.
QString visibleWorkflowArtifactsFolder(const QString& workingDirectory);

// The points the run drags on the editor's canvas, from where the editor shows the region image.
struct VisibleWorkflowDrags {
  QPoint rectStart, rectEnd, maskStart, maskEnd;
};
VisibleWorkflowDrags visibleWorkflowDrags(const QRect& editorWindow, const QSize& region);

bool isSourceWindow(const common::Json& window);
bool isAnnotationEditorWindow(const common::Json& window, qint64 processId);
int clampInt(int value, int lower, int upper);

// Paint (the source program) -> the app's desktop grab -> the annotation editor window -> a red
// rectangle and a mask dragged with the real mouse -> export; writes report.json and the images of
// every stage, prints the report, and after a failure hides the tool windows, ends the source
// program it started and exits with 1. The report, as written.
QCoro::Task<common::Json> runVisibleAnnotationWorkflow(VisibleAgentWorkflowDependencies d);

}  // namespace app
