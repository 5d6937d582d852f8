#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_line.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/values/ocr_status_change.h"
#include "app/core/foundation/values/translation_status_change.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/core/tool_windows/coordinator/tool_window_group_call_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_report_messages.h"
#include "app/core/tool_windows/groups/tool_window_group_launch_args.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/shared/tool_session/tool_sessions.h"
#include "common/json.h"
#include "platform/engine/method_channel.h"
#include "platform/plugins/screen_info/screen_info.h"

namespace platform {
class MultiWindow;
class WindowManager;
}  // namespace platform

namespace app {

class AiAgentVisualCaptureHub;
class AiAgentVisualColorHub;
class AiAgentVisualOcrHub;
class AiAgentVisualTranslationHub;
class ColorPickerController;
class SecondaryThemeUpdates;
class ToolWindowGroupHeader;

// What a group window's page works with; all of it outlives the page.
struct ToolGroupWindowPageDependencies {
  platform::MultiWindow* windows = nullptr;  // this engine's handle
  platform::WindowManager* windowManager = nullptr;
  std::function<QList<platform::Display>()> displays;
  std::function<platform::Display()> primaryDisplay;
  // Sends one enveloped call of `kind` to the main window; the reply's value, or a throw.
  std::function<QCoro::Task<common::Json>(DesktopWindowKind kind, MessageName method, common::Json payload)> invokeMain;
  // Runs the callback once after the engine's next frame, and asks for that frame.
  std::function<void(std::function<void()>)> afterNextFrame;
  ToolWindowAppearanceController* appearance = nullptr;
  SecondaryThemeUpdates* theme = nullptr;
  ToolSessions* sessions = nullptr;  // installed before the page is made: their messages join its registry
  // Where this window's agent waits for results that the main window forwards.
  AiAgentVisualOcrHub* visualOcr = nullptr;
  AiAgentVisualTranslationHub* visualTranslation = nullptr;
  AiAgentVisualCaptureHub* visualCapture = nullptr;
  AiAgentVisualColorHub* visualColor = nullptr;
  // The OCR tab's model status messages; none while OCR is not mounted.
  std::function<void(const OcrStatusChange& change)> ocrStatusChanged;
  // The translation tab's model status messages; none while translation is not mounted.
  std::function<void(const TranslationStatusChange& change)> translationStatusChanged;
  // The page of each tool kind that is part of the build; other kinds show the empty state.
  std::map<DesktopWindowKind, std::function<QWidget*(const ToolTabRef& tab, QWidget* parent)>> tabPages;
  // The colour palette of this engine and how a colour record's palette opens in it.
  ColorPickerController* palette = nullptr;
  std::function<QCoro::Task<void>(common::Json moduleState)> openPaletteRecord;
  std::chrono::milliseconds frameWait{3000};
  std::vector<std::chrono::milliseconds> destroyPauses{std::chrono::milliseconds(0), std::chrono::milliseconds(120),
                                                      std::chrono::milliseconds(400)};
  std::chrono::milliseconds visibilityPause{16};
  int visibilityPauses = 6;
};

// The only screen of a tool-group window: it brings the window up, answers the main window's
// calls, shows the group's header and active tab, and reports the window's own changes.
class ToolGroupWindowPage : public QWidget, private ToolWindowHostScope, private ToolWindowActions {
  Q_OBJECT
 public:
  ToolGroupWindowPage(ToolWindowGroupLaunchArgs launch, ToolGroupWindowPageDependencies dependencies,
                      QWidget* parent = nullptr);
  ~ToolGroupWindowPage() override;

  const ToolWindowGroup& group() const { return group_; }
  ToolWindowPhase phase() const override { return phase_; }
  bool initialized() const { return initialized_; }
  bool mergePreviewVisible() const { return mergePreviewVisible_; }
  ToolWindowActionRegistry& actionRegistry() { return actionRegistry_; }
  ToolWindowGroupHeader* header() const { return header_; }
  QWidget* activeTabPage() const { return tabPage_; }

  // The start-up stages; never fails to its caller.
  QCoro::Task<void> initializeWindowLifecycle();
  // Answers one call from the main window.
  QCoro::Task<common::Json> handleMainMessage(QString method, common::Json arguments);
  // Resolves after the engine's next frame; throws when it does not come within the frame wait.
  QCoro::Task<void> waitForRenderedFrame();

  // The group's size limits from its tabs' kinds.
  static QSizeF minimumSizeFor(const ToolWindowGroup& group);
  static QSizeF maximumSizeFor(const ToolWindowGroup& group);
  static QSizeF clampSizeFor(const ToolWindowGroup& group, QSizeF size);
  // The display named `preferredId`, else the one holding the centre, else the nearest.
  static platform::Display displayForBounds(const QRectF& bounds, const QList<platform::Display>& displays,
                                            const platform::Display& primary, const QString& preferredId = {});

  // Tab and window operations (also the header's callbacks).
  QCoro::Task<void> activate(QString tabId);
  QCoro::Task<void> closeTab(QString tabId);
  QCoro::Task<void> reorderTabs(std::vector<QString> tabIds);
  QCoro::Task<void> togglePin() override;
  QCoro::Task<void> hideAndNotifyMain();
  QCoro::Task<void> minimizeAndNotifyMain();
  QCoro::Task<void> requestCapture();
  QCoro::Task<void> moveWindow();
  void queueReportBounds(bool clampPosition = false, bool finishMove = false);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ToolWindowHostScope and ToolWindowActions, for the tool pages.
  ToolWindowActions& actions() override { return *this; }
  bool pinned() const override { return group_.pinned(); }
  QCoro::Task<void> openTransfer(ToolTransfer transfer) override;
  QCoro::Task<void> capture() override { return requestCapture(); }
  QCoro::Task<void> hide() override { return hideAndNotifyMain(); }

  // Lifecycle.
  QCoro::Task<void> runStartup(QString& stage);
  QCoro::Task<void> configureWindow();
  QCoro::Task<void> applyLaunchState();
  // A mutation as a task (lambdas that are coroutines themselves lose their captures here).
  static QCoro::Task<void> runNow(std::function<void()> change);
  QCoro::Task<void> renderFirstFrame(std::function<QCoro::Task<void>()> mutation);
  QCoro::Task<void> reportInitializationFailure(QString stage);
  QCoro::Task<void> destroyFailedWindow();
  QCoro::Task<void> destroyWithRetry();
  void markInitialized();
  void markInitializationFailed();
  void watchWindowEvents();

  // Messages.
  void addMainMessages();
  QCoro::Task<void> applyTransfer(ToolTransfer transfer);
  bool canTransfer(DesktopWindowKind kind) const;
  void restoreSnapshots(const common::Json& snapshots, const std::optional<ToolWindowGroup>& group = std::nullopt);
  // The states of the tools of these tabs (of every tab without a list) that can travel.
  ToolWindowGroupSnapshots snapshotsFor(const std::optional<std::vector<QString>>& tabIds) const;
  QCoro::Task<void> applyGroup(ToolWindowGroup group);
  QCoro::Task<void> applyAppearance(ToolWindowAppearance appearance);
  QCoro::Task<bool> waitForWindowVisibility(bool expected);
  ToolWindowVisibility windowState() const;
  QCoro::Task<void> flushAnnotationSession();

  // Tabs, actions and bounds.
  QCoro::Task<common::Json> invokeMain(MessageName method, common::Json payload);
  // The typed line to the main window, as invokeMain sends.
  MessageLine mainLine();
  QCoro::Task<void> togglePinImpl();
  QCoro::Task<void> notifyMovePhase(ToolWindowMovePhase phase);
  QCoro::Task<void> drainBoundsReports();
  QCoro::Task<void> reportBounds(bool clampPosition, bool finishMove);
  platform::Display displayFor(const QRectF& bounds, const QString& preferredId = {}) const;
  QRectF windowBounds() const;
  void rebuild();
  void buildTabs();
  QWidget* buildTabPage(const ToolTabRef& tab, QWidget* parent);
  void layoutChildren();

  // Starts an operation the caller does not wait for; its failure is printed.
  void start(QCoro::Task<void> task, const char* what);

  ToolWindowGroupLaunchArgs launch_;
  ToolGroupWindowPageDependencies d_;
  ToolWindowGroup group_;
  ToolWindowActionRegistry actionRegistry_;
  // Model status, agent results, cancelled captures and palette edits reach tools that are not
  // part of this build; they change nothing here.
  MessageRegistry messages_{MessageRegistry::replyWith(common::Json())};
  ToolWindowPhase phase_ = ToolWindowPhase::initializing;
  bool initialized_ = false;
  bool moving_ = false;
  bool mergePreviewVisible_ = false;
  bool boundsReportRunning_ = false;
  bool boundsReportPending_ = false;
  bool pendingFinishMove_ = false;
  bool pendingClampPosition_ = false;
  std::shared_ptr<struct PendingOperation> pinToggle_;
  std::optional<common::Json> globalColorSample_;

  QWidget* frame_ = nullptr;
  ToolWindowGroupHeader* header_ = nullptr;
  QWidget* tabPage_ = nullptr;
  QString tabPageId_;
  QWidget* mergeOverlay_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
