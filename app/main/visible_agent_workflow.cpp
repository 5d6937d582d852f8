#include "app/main/visible_agent_workflow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <cmath>
#include <set>
#include <stdexcept>

#include "app/core/agent/desktop/ai_agent_computer_codec.h"
#include "app/core/agent/desktop/ai_agent_computer_service.h"
#include "common/background_work.h"
#include "app/core/agent/tools/ai_agent_image_codec.h"
#include "app/core/agent/tools/ai_agent_tool_failure_codec.h"
#include "app/core/agent/tools/image_file_agent_crop_service.h"
#include "app/core/annotation/annotation_messages.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "common/atomic_file.h"
#include "common/exception_text.h"
#include "common/json_fields.h"

namespace app {

using common::Json;

namespace {

constexpr int kEditorTopBand = 44;
constexpr int kEditorBottomBand = 64;
constexpr int kEditorMargin = 12;
constexpr std::chrono::milliseconds kInputSettle(300);

[[noreturn]] void fail(const QString& text) { throw std::runtime_error(text.toStdString()); }

int nearest(double value) { return static_cast<int>(std::lround(value)); }  // halves away from zero

void expectOk(const Json& result, const QString& label) {
  if (result.is_object() && result.value("ok", Json()) == true) return;
  fail(label + QStringLiteral("失败：") + QString::fromStdString(result.dump()));
}

// Replaces `target` with a copy of `source`.
void copyReplacing(const QString& source, const QString& target) {
  if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) return;
  QFile::remove(target);
  if (!QFile::copy(source, target)) fail(QStringLiteral("无法复制 %1 到 %2").arg(source, target));
}

// One run: its steps in order, the report it builds and what it must undo after a failure.
class VisibleWorkflowRun {
 public:
  explicit VisibleWorkflowRun(VisibleAgentWorkflowDependencies d)
      : d_(std::move(d)), editor_(MessageLine(d_.invokeToolWindow, DesktopWindowKind::annotationEditor)) {}

  QCoro::Task<Json> run();

 private:
  QCoro::Task<void> guarded();
  QCoro::Task<Json> listWindows();
  QCoro::Task<Json> waitForWindow(std::function<bool(const Json&)> predicate);
  QCoro::Task<QString> captureScreenWithRetry();
  QCoro::Task<Json> focusWithRetry(std::int64_t handle);
  QCoro::Task<Json> crop(QString source, QRect rect, QString target);
  // One editor command or one real mouse drag, whose answer must be ok; the command's answer map.
  template <class Request>
  QCoro::Task<Json> command(const Message<Request, AnnotationEditorAnswer>& message, Request request, const char* label);
  QCoro::Task<void> drag(QPoint from, QPoint to, const char* label);
  void step(const char* name) { steps_.push_back(name); }
  QString artifact(const char* name) const { return QDir(folder_).filePath(QString::fromUtf8(name)); }

  VisibleAgentWorkflowDependencies d_;
  MessageLine editor_;
  QString folder_;
  Json report_ = Json::object();
  std::vector<std::string> steps_;
  std::optional<qint64> launchedPid_;
  std::set<qint64> earlierSourcePids_;
};

QCoro::Task<Json> VisibleWorkflowRun::listWindows() {
  Json windows = co_await computerAnswer(d_.desktop->listWindows());
  if (windows.is_object() && windows.contains("windows")) windows = windows["windows"];
  co_return windows.is_array() ? windows : Json::array();
}

QCoro::Task<Json> VisibleWorkflowRun::waitForWindow(std::function<bool(const Json&)> predicate) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    const Json windows = co_await listWindows();
    for (const Json& window : windows) {
      if (predicate(window)) co_return window;
    }
    co_await d_.sleep(std::chrono::milliseconds(100));
  }
  fail(QStringLiteral("等待可见窗口超时"));
}

QCoro::Task<QString> VisibleWorkflowRun::captureScreenWithRetry() {
  QString lastError;
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      const QString path = co_await d_.captureScreen();
      co_return path;
    } catch (...) {
      lastError = common::exceptionText(std::current_exception());
    }
    co_await d_.sleep(std::chrono::milliseconds(250));
  }
  fail(QStringLiteral("生产截图失败：") + lastError);
}

QCoro::Task<Json> VisibleWorkflowRun::focusWithRetry(std::int64_t handle) {
  Json last;
  for (int attempt = 0; attempt < 6; ++attempt) {
    last = co_await computerAnswer(d_.desktop->focus(handle, std::nullopt, false));
    if (last.is_object() && last.value("ok", Json()) == true) co_return last;
    co_await d_.sleep(std::chrono::milliseconds(150));
  }
  co_return last;
}

QCoro::Task<Json> VisibleWorkflowRun::crop(QString source, QRect rect, QString target) {
  auto work = [source, rect, target]() -> Json {
    try {
      return encodeImageCrop(
          ImageFileAgentCropService().crop(source, rect.x(), rect.y(), rect.width(), rect.height(), target, true));
    } catch (const AiAgentToolFailure& refusal) {
      return encodeAiAgentRefusal(refusal);
    }
  };
  QCoro::Task<Json> cropping = common::runInBackground(std::move(work));
  Json result = co_await std::move(cropping);
  co_return result;
}

template <class Request>
QCoro::Task<Json> VisibleWorkflowRun::command(const Message<Request, AnnotationEditorAnswer>& message, Request request,
                                              const char* label) {
  QCoro::Task<AnnotationEditorAnswer> sending = editor_.send(message, std::move(request), QString());
  AnnotationEditorAnswer answer = co_await std::move(sending);
  expectOk(answer.map, QString::fromUtf8(label));
  co_return std::move(answer.map);
}

QCoro::Task<void> VisibleWorkflowRun::drag(QPoint from, QPoint to, const char* label) {
  const Json reply = co_await computerAnswer(d_.desktop->drag(from.x(), from.y(), to.x(), to.y(), 240));
  expectOk(reply, QString::fromUtf8(label));
  // The pointer's events reach the editor through the X server after the drag returns; the next
  // editor command must not overtake them.
  co_await d_.sleep(kInputSettle);
}

QCoro::Task<void> VisibleWorkflowRun::guarded() {
  co_await d_.initializeToolWindows();
  step("initializeToolWindows");

  const Json before = co_await listWindows();
  for (const Json& window : before) {
    if (isSourceWindow(window) && window.value("processId", Json()).is_number())
      earlierSourcePids_.insert(common::jsonTruncated(window, "processId").value_or(0));
  }
  if (!d_.source) fail(QStringLiteral("启动 Paint失败：这台桌面没有可用的画图程序"));
  const Json launched =
      co_await computerAnswer(d_.desktop->launch(d_.source->application, d_.source->arguments, std::nullopt, false));
  expectOk(launched, QStringLiteral("启动 Paint"));
  if (const auto pid = common::jsonTruncated(launched, "pid")) launchedPid_ = *pid;
  step("launchSource");
  co_await d_.sleep(std::chrono::seconds(2));

  const Json windows = co_await listWindows();
  std::optional<Json> source;
  for (const Json& window : windows) {
    if (!isSourceWindow(window)) continue;
    if (!source) source = window;
    if (launchedPid_ && common::jsonTruncated(window, "processId").value_or(0) == *launchedPid_) {
      source = window;
      break;
    }
  }
  if (!source) fail(QStringLiteral("没有找到可见 Paint 窗口"));
  step("findSourceWindow");
  const Json focused = co_await focusWithRetry(common::jsonTruncated(*source, "handle").value_or(0));
  if (!(focused.is_object() && focused.value("ok", Json()) == true)) report_["sourceFocusWarning"] = focused;
  step("focusSourceWindow");

  const QString fullScreen = artifact("capture-fullscreen.png");
  const QString firstGrab = co_await captureScreenWithRetry();
  copyReplacing(firstGrab, fullScreen);
  const QSize screenSize = QImageReader(fullScreen).size();
  if (!screenSize.isValid()) fail(QStringLiteral("生产截图无法解析"));
  step("captureDesktop");

  const int x = static_cast<int>(common::jsonTruncated(*source, "left").value_or(0));
  const int y = static_cast<int>(common::jsonTruncated(*source, "top").value_or(0));
  const QRect region(x, y, std::min(800, screenSize.width() - x), std::min(600, screenSize.height() - y));
  if (region.width() <= 0 || region.height() <= 0) fail(QStringLiteral("Paint 窗口不在生产截图范围内"));
  const QString regionPath = artifact("capture-region.png");
  const Json cropped = co_await crop(fullScreen, region, regionPath);
  expectOk(cropped, QStringLiteral("裁剪截图"));
  step("cropSourceRegion");

  ToolTransferCodec::CaptureOptions options;
  options.sourceLabel = QStringLiteral("可视化验收截图");
  const ToolTransfer transfer = ToolTransferCodec::fromCapture(DesktopWindowKind::annotationEditor, regionPath, region.width(),
                                                               region.height(), std::move(options));
  Json shown = {{"transfer", toJson(transfer)}};
  co_await d_.showToolWindow(DesktopWindowKind::annotationEditor, std::move(shown));
  step("openAnnotationEditor");
  co_await d_.sleep(std::chrono::milliseconds(700));
  const qint64 pid = d_.processId;
  std::function<bool(const Json&)> isEditor = [pid](const Json& window) { return isAnnotationEditorWindow(window, pid); };
  const Json editor = co_await waitForWindow(std::move(isEditor));
  const Json editorFocus =
      co_await computerAnswer(d_.desktop->focus(common::jsonTruncated(editor, "handle").value_or(0), std::nullopt, false));
  expectOk(editorFocus, QStringLiteral("聚焦标注编辑窗口"));
  step("focusAnnotationEditor");

  const QString visible = artifact("annotation-editor-visible.png");
  const QString secondGrab = co_await captureScreenWithRetry();
  copyReplacing(secondGrab, visible);
  const QRect editorRect(static_cast<int>(common::jsonTruncated(editor, "left").value_or(0)),
                         static_cast<int>(common::jsonTruncated(editor, "top").value_or(0)),
                         static_cast<int>(common::jsonTruncated(editor, "width").value_or(0)),
                         static_cast<int>(common::jsonTruncated(editor, "height").value_or(0)));
  const QString editorShot = artifact("annotation-editor-window.png");
  const Json editorCropped = co_await crop(visible, editorRect, editorShot);
  expectOk(editorCropped, QStringLiteral("裁剪批注编辑器窗口截图"));
  step("captureAnnotationEditor");

  const VisibleWorkflowDrags drags = visibleWorkflowDrags(editorRect, region.size());
  // Each command named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<Json> rect =
      command(kAnnotationEditorSelectToolMessage, AnnotationSelectToolRequest::named(QStringLiteral("rect")), "选择矩形工具");
  co_await std::move(rect);
  QCoro::Task<Json> red = command(kAnnotationEditorSetColorMessage, AnnotationSetColorRequest::of(QStringLiteral("#FF0000")), "设置红色");
  co_await std::move(red);
  co_await drag(drags.rectStart, drags.rectEnd, "在可见画布画框");
  step("dragRectangle");
  QCoro::Task<Json> mask =
      command(kAnnotationEditorSelectToolMessage, AnnotationSelectToolRequest::named(QStringLiteral("mask")), "选择马赛克工具");
  co_await std::move(mask);
  co_await drag(drags.maskStart, drags.maskEnd, "在可见画布打马赛克");
  step("dragMask");

  co_await d_.sleep(std::chrono::milliseconds(300));
  const QString output = artifact("annotation-export.png");
  QCoro::Task<Json> exporting =
      command(kAnnotationEditorExportMessage, AnnotationExportRequest{.outputPath = output, .overwrite = true}, "导出可视批注结果");
  const Json exported = co_await std::move(exporting);
  // The editor writes into its save folder; the run keeps its copy with the other artefacts.
  if (const auto written = common::textOf(exported, "path"); written && QFileInfo::exists(*written)) copyReplacing(*written, output);
  if (!QFileInfo::exists(output)) fail(QStringLiteral("批注导出文件不存在"));
  step("exportAnnotation");

  report_["ok"] = true;
  report_["sourceWindow"] = *source;
  report_["annotationEditorWindow"] = editor;
  Json visibleWindows = co_await listWindows();
  if (visibleWindows.size() > 100) visibleWindows.erase(visibleWindows.begin() + 100, visibleWindows.end());
  report_["visibleWindowsAfterOpen"] = std::move(visibleWindows);
  report_["fullScreenPath"] = fullScreen.toStdString();
  report_["fullScreenSize"] = {{"width", screenSize.width()}, {"height", screenSize.height()}};
  report_["regionPath"] = regionPath.toStdString();
  report_["regionOrigin"] = {{"x", region.x()}, {"y", region.y()}};
  report_["regionSize"] = {{"width", region.width()}, {"height", region.height()}};
  report_["editorObservationPath"] = visible.toStdString();
  report_["editorWindowObservationPath"] = editorShot.toStdString();
  report_["outputPath"] = output.toStdString();
  report_["outputBytes"] = QFileInfo(output).size();
}

QCoro::Task<Json> VisibleWorkflowRun::run() {
  folder_ = visibleWorkflowArtifactsFolder(d_.workingDirectory);
  QDir().mkpath(folder_);
  const QString reportPath = artifact("report.json");
  report_["schema"] = "quorvel.visible-agent-workflow.v2";
  report_["task"] = "Paint -> Tolvane screenshot -> Tolvane annotation editor -> drag rect/mask";
  std::optional<QString> failure;
  try {
    co_await guarded();
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (failure) {
    report_["ok"] = false;
    report_["error"] = failure->toStdString();
    // No stack trace in this build: the steps that passed before the failure stand for it.
    std::string trail;
    for (const std::string& done : steps_) trail += "after " + done + "\n";
    report_["stack"] = trail;
  }
  Json steps = Json::array();
  for (const std::string& done : steps_) steps.push_back(done);
  report_["steps"] = std::move(steps);
  report_["reportPath"] = reportPath.toStdString();
  const std::string text = report_.dump(2, ' ', false, Json::error_handler_t::replace);
  if (const auto written = common::writeFileAtomically(reportPath, QByteArray::fromStdString(text)); !written) {
    d_.print(QStringLiteral("[visible-agent-workflow] report not written: ") + written.error().message);
  }
  d_.print(QString::fromStdString(text));
  if (failure) {
    try {
      co_await d_.disposeToolWindows();
    } catch (...) {
      // The process ends next anyway.
    }
    if (launchedPid_ && !earlierSourcePids_.count(*launchedPid_)) d_.terminate(*launchedPid_);
    d_.exitProcess(1);
  }
  // A copy: GCC 12 moves a returned member out of the coroutine's object.
  Json report = report_;
  co_return report;
}

}  // namespace

std::optional<VisibleWorkflowSource> visibleWorkflowSourceOnThisDesktop() {
  if (!QStandardPaths::findExecutable(QStringLiteral("kolourpaint")).isEmpty()) return VisibleWorkflowSource{"kolourpaint", {}};
  if (!QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty()) {
    return VisibleWorkflowSource{"xmessage",
                                 {"-title", "Paint - Tolvane visible workflow", "-geometry", "640x420+40+40",
                                  "Tolvane visible agent workflow: source window"}};
  }
  return std::nullopt;
}

QString visibleWorkflowArtifactsFolder(const QString& workingDirectory) {
  QDir root(workingDirectory);
  if (QDir::cleanPath(workingDirectory).endsWith(QStringLiteral("app"))) root.cdUp();
  return root.filePath(QStringLiteral("artifacts/visible-agent-workflow"));
}

int clampInt(int value, int lower, int upper) {
  if (upper < lower) return lower;
  return std::clamp(value, lower, upper);
}

VisibleWorkflowDrags visibleWorkflowDrags(const QRect& editor, const QSize& region) {
  const double aw = editor.width() - 2 * kEditorMargin;
  const double ah = editor.height() - kEditorTopBand - kEditorBottomBand - 2 * kEditorMargin;
  const double s = std::min(aw / region.width(), ah / region.height());
  const double sw = region.width() * s;
  const double sh = region.height() * s;
  const double x0 = editor.left() + kEditorMargin + (aw - sw) / 2;
  const double y0 = editor.top() + kEditorTopBand + kEditorMargin + (ah - sh) / 2;
  const int left = nearest(x0), right = nearest(x0 + sw), top = nearest(y0), bottom = nearest(y0 + sh);
  const auto at = [&](double fx, double fy) { return QPoint(nearest(x0 + fx * sw), nearest(y0 + fy * sh)); };
  const auto clamped = [&](double fx, double fy) {
    return QPoint(clampInt(nearest(x0 + fx * sw), left, right), clampInt(nearest(y0 + fy * sh), top, bottom));
  };
  return {at(0.12, 0.12), clamped(0.42, 0.42), at(0.52, 0.24), clamped(0.82, 0.56)};
}

bool isSourceWindow(const Json& window) {
  const QString title = common::textOrJson(window, "title").toLower();
  return title.contains(QStringLiteral("paint")) || title.contains(QStringLiteral("画图"));
}

bool isAnnotationEditorWindow(const Json& window, qint64 processId) {
  const QString title = common::textOrJson(window, "title").toLower();
  if (title.contains(QStringLiteral("标注编辑"))) return true;
  if (title.contains(QStringLiteral("tolvane_app"))) return false;
  return common::jsonTruncated(window, "processId").value_or(0) == processId &&
         common::jsonTruncated(window, "width").value_or(0) >= 700 && common::jsonTruncated(window, "height").value_or(0) >= 500;
}

QCoro::Task<Json> runVisibleAnnotationWorkflow(VisibleAgentWorkflowDependencies d) {
  VisibleWorkflowRun run(std::move(d));
  Json report = co_await run.run();
  co_return report;
}

}  // namespace app
