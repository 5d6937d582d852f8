#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/broadcast_messages.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_coordination.h"
#include "app/core/tool_windows/coordinator/tool_window_initialization_exception.h"
#include "app/core/tool_windows/coordinator/tool_window_message.h"
#include "app/core/tool_windows/coordinator/tool_window_report_messages.h"
#include "app/core/tool_windows/groups/tool_window_geometry_store.h"
#include "app/core/tool_windows/groups/tool_window_group.h"
#include "app/core/tool_windows/groups/tool_window_group_store.h"
#include "common/json.h"
#include "platform/plugins/screen_info/screen_info.h"

namespace platform {
class MultiWindow;
}  // namespace platform

namespace app {

class MessageRegistry;
class Prefs;
class ToolWindowCaptureHandOff;
class DockTimingMessages;
class ToolWindowDockTimings;
struct MessageContext;
struct ToolWindowCoordinatorMessages;

// A group window's new frame, as its bounds report gives it.
struct ToolWindowBoundsChange {
  QString groupId;
  QRectF bounds;
  std::optional<QRectF> expandedBounds;
  std::optional<QString> displayId;
};

// Waits and retries of the coordinator; the defaults are the product's values.
struct ToolWindowCoordinatorTimings {
  using ms = std::chrono::milliseconds;
  ms readyTimeout{5000};
  std::vector<ms> presentPauses{ms(24), ms(48), ms(72)};  // between the 4 present attempts
  std::vector<ms> hidePauses{ms(24), ms(48)};             // between the 3 hide attempts
  std::vector<ms> destroyRetryDelays{ms(80), ms(240), ms(600)};
  // Each call to a tool window while a capture hides or brings back windows.
  ms captureCallTimeout{1500};
};

// The screenshot bubble as the coordinator sees it while windows come and go.
class ScreenshotBubbleSurface {
 public:
  virtual ~ScreenshotBubbleSurface() = default;
  virtual bool isShowing() const = 0;
  virtual void hideNow() = 0;
  // Shows or hides the bubble as the visible tool windows ask.
  virtual QCoro::Task<void> synchronise() = 0;
  virtual void setEnabled(bool enabled) = 0;  // off also forgets a dismissal
  virtual void dismiss() = 0;                 // hidden until switched off and on again
  virtual QCoro::Task<void> setConfig(ScreenshotBubbleConfig config) = 0;
  virtual void handleReady() = 0;             // the bubble reported its start
  virtual void dispose() = 0;                 // destroys the bubble's window and forgets it
};

struct ToolWindowCoordinatorDependencies {
  platform::MultiWindow* windows = nullptr;  // this engine's multi-window facility
  Prefs* prefs = nullptr;
  std::function<platform::Display()> primaryDisplay;
  // Writes PNG bytes under a file name in the image output folder and returns the path.
  std::function<QString(const QByteArray& png, const QString& fileName)> savePng;
  std::function<void()> showMainWindow;
  ScreenshotBubbleSurface* bubble = nullptr;  // none: no bubble to hide or bring back
  const common::Clock* clock = &common::systemClock();
  ToolWindowCoordinatorTimings timings;
};

// The main engine's owner of every tool-group window: restores and persists groups, chooses,
// creates, shows, hides and destroys group windows and coordinates captures. Calls that other
// windows make on the main window are routed by name through its message registry: the
// coordinator adds its own names (groups, tabs, windows), each service adds its names from its own
// folder. One per main engine; runs on its loop. What it sends and answers with a payload of the
// caller's or of a tool window's is in ToolWindowCoordinatorMessages.
class ToolWindowCoordinator : public QObject, public ToolWindowCaptureCoordination {
  Q_OBJECT
  friend struct ToolWindowCoordinatorMessages;

 public:
  explicit ToolWindowCoordinator(ToolWindowCoordinatorDependencies dependencies, QObject* parent = nullptr);
  ~ToolWindowCoordinator() override;

  // Idempotent: installs the dispatch as this engine's window handler and restores the groups
  // (every stored group merged into the primary one). No window is created here.
  QCoro::Task<void> initialize();
  // Hides every window and forgets all state but the delegates and messages; saves nothing.
  QCoro::Task<void> disposeAll();
  bool initialized() const { return initialized_; }

  // The names enveloped calls are answered by; a name nobody added goes to the kind's delegate.
  MessageRegistry& messages() { return *messages_; }
  // The screenshot bubble's bare names (no envelope), tested before any decoding.
  MessageRegistry& bubbleMessages() { return *bubbleMessages_; }
  ToolWindowCaptureHandOff& captureHandOff() { return *capture_; }
  ToolWindowDockTimings& dockTimings() { return *dockTimings_; }
  DockTimingMessages& dockTimingMessages() { return *dockTimingMessages_; }
  // Fails "INVALID_TOOL_TRANSFER" unless the payload's "transfer" decodes ("toolWindow.openTarget").
  static void requireToolTransfer(const MessageContext& call);
  // The colour palette's own messages go to it.
  void registerPaletteDelegate(ToolWindowDelegate* delegate);

  // Shows the kind's tab (creating group and window as needed) with an empty transfer; returns the
  // window id. Fails when the window does not start or does not become visible.
  QCoro::Task<QString> show(DesktopWindowKind kind, bool preserveScreenshotBubble = false);
  QCoro::Task<void> hide(DesktopWindowKind kind);
  QCoro::Task<void> openToolsFromTray();
  QCoro::Task<void> handleGlobalHotkey();
  QCoro::Task<QString> ensure(DesktopWindowKind kind);
  bool hasLiveWindow() const;

  // Tabs and pins.
  QCoro::Task<void> activate(QString groupId, QString tabId);
  QCoro::Task<void> closeTab(QString groupId, QString tabId);
  QCoro::Task<void> setTabPinned(QString groupId, QString tabId, bool pinned);
  void setPinned(bool pinned);  // the colour palette's pin state
  void setLegacyPinned(DesktopWindowKind kind, bool pinned);

  // Start-up reports of group windows.
  void handleGroupReady(const ToolWindowGroupReadyReport& report);
  void handleGroupInitializationFailure(const ToolWindowGroupInitFailure& failure);

  // Capture coordination.
  std::optional<DesktopWindowKind> captureRequester() const override;
  QCoro::Task<ToolWindowCaptureSnapshot> prepareForCapture() override;
  QCoro::Task<void> restoreAfterCapture(ToolWindowCaptureSnapshot snapshot) override;
  QCoro::Task<void> restoreCaptureRequester() override;
  void failCaptureRequest() override;
  QCoro::Task<void> deliverCapturedInput(QString cropPath, std::optional<double> endToEndMs, CaptureOutput output) override;
  QCoro::Task<void> openCapturedTransfer(ToolTransfer transfer) override;
  QCoro::Task<void> deliverGlobalColorSample(DesktopWindowKind kind, ColorSample sample) override;
  QCoro::Task<void> restoreAfterGlobalColorPick(DesktopWindowKind kind) override;
  QCoro::Task<void> restoreAgentWindowAfterCancel(DesktopWindowKind kind);
  // The kind that receives an image picked outside a capture.
  static DesktopWindowKind imageTargetFor(const ToolWindowGroup* group);
  bool isPinnedForTesting(DesktopWindowKind kind) const;

  // ToolWindowCoordinatorMessages::broadcast for the wings whose messages it carries; once the
  // coordinator is gone it sends nothing.
  MessageBroadcast broadcaster();

  // The screenshot bubble.
  QCoro::Task<void> setScreenshotBubbleEnabled(bool enabled);
  QCoro::Task<void> setScreenshotBubbleConfig(ScreenshotBubbleConfig config);
  QCoro::Task<void> hideScreenshotBubbleForSession();
  QCoro::Task<void> restorePrimaryWindowFromScreenshotBubble();
  QCoro::Task<void> openImageFromScreenshotBubble(ToolInput input);
  // True when a visible tool window hides the bubble (it was not asked to stay).
  QCoro::Task<bool> toolWindowsHideScreenshotBubble();
  const QString& themeId() const { return themeId_; }

  // Stores the clamped appearance and, once initialised and when it changed, sends it to every
  // tool window; a window that fails to answer is logged and the others still hear of it.
  QCoro::Task<void> setToolWindowAppearance(ToolWindowAppearance appearance);
  const ToolWindowAppearance& toolWindowAppearance() const { return appearance_; }

  // Group moves: a drag that ends over another group's window merges the two. A phase other than
  // "started" and "ended" changes nothing.
  QCoro::Task<void> handleMovePhase(QString groupId, ToolWindowMovePhase phase);
  // Moves the tabs of `source` and `target` that the keeper lacks into the keeper (the primary
  // group when there is one, else the target) and destroys the absorbed windows; all or nothing.
  QCoro::Task<void> merge(QString sourceGroupId, QString targetGroupId);
  // The tab becomes its group's active tab; no window is created.
  QCoro::Task<void> detach(QString groupId, QString tabId);
  QCoro::Task<void> reorderTabs(QString groupId, std::vector<QString> tabIds);
  const std::optional<QString>& mergeCandidate() const { return move_.candidateId; }

  // State, read by tests and diagnostics.
  const ToolWindowGroup* group(const QString& groupId) const;
  std::vector<QString> groupIds() const;
  std::optional<QString> groupWindow(const QString& groupId) const;
  const std::optional<QString>& primaryGroupId() const { return primary_.groupId; }
  std::vector<DesktopWindowKind> pinnedToolKinds() const;
  // A save of the groups is under way: the preferences must outlive it.
  bool savingGroups() const { return groupStore_.writing(); }

 private:
  struct Primary {
    std::optional<QString> groupId;
    std::optional<QRectF> windowBounds;
    QString displayId;
    std::optional<bool> pinned;
    std::int64_t revision = 0;
  };
  struct Pending;

  // Lifecycle.
  QCoro::Task<void> restoreGroups();
  QCoro::Task<ToolWindowGroup> ensureGroupFor(DesktopWindowKind kind);
  QCoro::Task<ToolWindowGroup> ensureGroupForUnlocked(DesktopWindowKind kind);
  QCoro::Task<QString> ensureGroupWindow(QString groupId);
  QCoro::Task<QString> ensureRenderableGroupWindow(QString groupId);
  QCoro::Task<QString> createGroupWindow(QString groupId);
  void discardFailedGroupWindow(const QString& groupId, const std::optional<QString>& window);
  void installGroup(const ToolWindowGroup& group);
  void storeGroup(const ToolWindowGroup& group);
  void mapKindToWindowOfGroup(DesktopWindowKind kind, const QString& groupId);

  // Commands to a group window; none of these fails.
  QCoro::Task<bool> presentGroupWindow(QString window, DesktopWindowKind kind);
  QCoro::Task<bool> hideGroupWindow(QString window, DesktopWindowKind kind);
  QCoro::Task<bool> ensureGroupPinned(QString window, DesktopWindowKind kind);
  QCoro::Task<bool> groupVisibility(QString window, DesktopWindowKind kind);
  QCoro::Task<bool> destroyGroupWindow(QString window, DesktopWindowKind kind);
  void scheduleDestroyRetry(QString groupId, QString window, DesktopWindowKind kind);
  QCoro::Task<void> retryDestroy(QString groupId, QString window, DesktopWindowKind kind);
  QCoro::Task<void> applyGroup(QString groupId);

  QCoro::Task<void> saveGroups();
  void saveGroupsDetached();
  void rememberPrimary(const ToolWindowGroup& group);
  bool isPrimaryGroup(const QString& groupId) const { return primary_.groupId == groupId; }
  QCoro::Task<void> syncScreenshotBubble();
  void hideScreenshotBubble();
  QCoro::Task<void> completeCaptureTransaction(std::function<QCoro::Task<void>()> action);
  QCoro::Task<void> notifyCaptureCancelled(std::optional<DesktopWindowKind> kind);

  // Messages.
  void addOwnMessages();
  void addBubbleMessages();
  QCoro::Task<void> runScreenshotBubbleAction(std::optional<ScreenshotBubbleAction> action);
  static ToolWindowMessage messageOf(const MessageContext& call);
  QCoro::Task<void> updateBounds(ToolWindowBoundsChange change);

  // Broadcasts.
  QCoro::Task<void> broadcastToolWindowAppearance();
  QCoro::Task<void> sendToolWindowAppearance(QString window, DesktopWindowKind kind);
  void sendAppearanceDetached(QString window, DesktopWindowKind kind);

  // Moves and merges.
  void updateMergeCandidate(const QString& movingGroupId);
  void clearMergeCandidate();
  QCoro::Task<void> showMergePreview(QString movingGroupId, QString targetGroupId, bool visible,
                                     std::optional<QRectF> snapBounds = std::nullopt);
  QCoro::Task<void> mergeUnlocked(QString sourceGroupId, QString targetGroupId);
  // Runs `mutation` after every group mutation started before it (the one chain of them).
  QCoro::Task<void> serialised(std::function<QCoro::Task<void>()> mutation);
  bool pinChanged(DesktopWindowKind kind, const ToolWindowPinReport& report);  // true when a group changed

  ToolWindowCoordinatorDependencies d_;
  ToolWindowMessageCodec codec_;
  ToolWindowGroupStore groupStore_;
  ToolWindowGeometryStore geometryStore_;
  std::unique_ptr<MessageRegistry> messages_;
  std::unique_ptr<MessageRegistry> bubbleMessages_;
  std::unique_ptr<ToolWindowCaptureHandOff> capture_;
  std::unique_ptr<ToolWindowDockTimings> dockTimings_;
  std::unique_ptr<DockTimingMessages> dockTimingMessages_;

  QString mainWindow_;
  std::map<DesktopWindowKind, QString> windowsByKind_;
  std::vector<std::pair<QString, ToolWindowGroup>> groups_;  // insertion order
  std::vector<std::pair<QString, QString>> groupWindows_;    // group id -> window id, insertion order
  std::map<QString, std::shared_ptr<Pending>> pendingGroupWindows_;
  std::map<QString, std::shared_ptr<Pending>> groupReady_;
  std::shared_ptr<Pending> ensureTail_;
  std::map<DesktopWindowKind, QString> groupIdByKind_;
  std::map<DesktopWindowKind, common::Json> retainedModuleStates_;
  std::map<DesktopWindowKind, ToolWindowDelegate*> delegates_;
  std::set<DesktopWindowKind> pinnedStandaloneKinds_;
  std::map<DesktopWindowKind, bool> standalonePinned_;
  std::vector<DesktopWindowKind> pinnedToolKinds_;  // insertion order
  std::set<QString> destroyRetries_;
  Primary primary_;
  bool initialized_ = false;
  int boundedCalls_ = 0;  // capture steps under way whose calls are bounded
  bool preserveScreenshotBubble_ = false;
  ToolWindowAppearance appearance_;
  struct MoveState {
    std::optional<QString> movingGroupId;
    std::optional<QString> candidateId;
    bool previewShown = false;
    std::optional<QRectF> candidateSnapBounds;
  } move_;
  QString themeId_ = QStringLiteral("deep_space_blue");
  common::Json themePayload_ = common::Json::object();
};

}  // namespace app
