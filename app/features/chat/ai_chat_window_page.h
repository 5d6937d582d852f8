#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_history_color_cards.h"
#include "app/features/chat/ai_reply_image_editing.h"
#include "common/clock.h"
#include "common/json.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {

class AiAgentApprovalBroker;
class AiAgentApprovalHost;
class AiCapabilityPromptDock;
class AiAgentVisualCaptureHub;
class AiChatController;
class AiDraftField;
class AiReplyImageActions;
class AiWorkspaceFrame;
class ToolWindowActions;

struct AiChatWindowPageDependencies {
  AiChatController* controller = nullptr;  // the window's; outlives the page (required)
  common::Json launchPayload = common::Json::object();
  AiAgentVisualCaptureHub* captureHub = nullptr;
  AiAgentApprovalBroker* approvals = nullptr;  // the window's; none: the agent's requests are refused
  std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles;
  AiHistoryColorPresenter historyPresenter;
  const common::Clock* clock = &common::systemClock();
  QString imageFolder;  // where crops are written; the private temporary folder when empty
  // Makes reply images local files; the page's own (public web hosts only) when none.
  std::shared_ptr<const AiReplyImageActions> replyImages;
  // Opens a reply image in an image editor; none: reply images cannot be edited.
  AiReplyImageEditorFactory replyImageEditor;
  // Opens the main window's AI provider settings; none: a missing set-up offers no way there.
  std::function<void()> openAiSettings;
};

// The AI chat tab: keeps the draft field and the state's draft equal, lays out the workspace by
// width, publishes the tab's buttons, handles Escape, shows request failures, and runs the flows
// that leave the chat views (pick a file or an image, request a screenshot, accept a transfer,
// rename, delete, edit a message). Every change of chat data goes through the controller.
class AiChatWindowPage : public QWidget {
  Q_OBJECT
 public:
  explicit AiChatWindowPage(AiChatWindowPageDependencies dependencies, QWidget* parent = nullptr);
  ~AiChatWindowPage() override;

  AiWorkspaceFrame* workspace() const { return frame_; }
  AiAgentApprovalHost* approvalHost() const { return approvalHost_; }
  AiDraftField* draftField() const { return draft_; }
  bool railOverlayOpen() const { return railOverlayOpen_; }
  bool railCollapsed() const { return railCollapsed_; }
  bool taskDockCollapsed() const { return taskDockCollapsed_; }
  bool capabilityDockOpen() const { return capabilityDockOpen_; }
  AiCapabilityPromptDock* capabilityDock() const;
  const QSet<QString>& expandedReasoning() const { return expandedReasoning_; }

  // The view flags' actions as the workspace and the action bar call them.
  void toggleRailButton();
  void openRail() { setRailOverlayOpen(!railOverlayOpen_); }
  void closeRail() { setRailOverlayOpen(false); }
  void openCapabilities();
  void toggleTaskDock();
  void toggleReasoning(const QString& messageId);

  // The flows.
  void acceptTransfer(const ToolTransfer& transfer);
  QCoro::Task<void> requestCapture(bool ocr);
  QCoro::Task<void> pickImageForOcr();
  QCoro::Task<void> pickImageForAttachment();
  QCoro::Task<void> pickFile();
  void removeAttachment(ToolInput input);
  QCoro::Task<void> cropAttachment(ToolInput input);
  QCoro::Task<void> previewAttachment(ToolInput input);
  QCoro::Task<void> rename(ChatConversation conversation);
  QCoro::Task<void> deleteConversation(ChatConversation conversation);
  void editMessage(const ChatMessage& message);
  // A reply edited by blocks in its dialog; the result goes to the controller.
  QCoro::Task<void> editReplyMessage(ChatMessage message);
  // A reply image made local and edited in the image editor; none when the editor was cancelled.
  QCoro::Task<std::optional<ToolInput>> editReplyImage(ToolInput image);

  // The text of the request failure dialog's diagnostic context.
  static QString failureDiagnostics(const AiChatState& state, const ai::AiGatewayFailure& failure,
                                    const common::Clock& clock);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void onStateChanged();
  // A capture handed to the chat is to be written about: the draft takes the keyboard once shown.
  void focusDraftWhenShown();
  void takePendingDraftFocus();
  void onDraftChanged();
  void syncDraft(const QString& draft);
  void rebuild();
  void publishActions();
  void showFailure(const AiChatState& state);
  ToolWindowActions* windowActions() const;
  QCoro::Task<std::optional<QString>> pickImagePath();
  void appendFileBlock(const QString& path, const QString& block);
  void setRailOverlayOpen(bool open);
  void syncCapabilityDock();
  void applyScenario(const QString& text);
  // The workspace is built in the look of the window it sits in and again when that look changes.
  void buildWorkspace();
  QString lookKey() const;

  AiChatWindowPageDependencies d_;
  AiChatController& controller_;
  std::shared_ptr<const AiReplyImageActions> replyImages_;
  LocalFileChecks files_;
  AiDraftField* draft_ = nullptr;
  AiWorkspaceFrame* frame_ = nullptr;
  AiAgentApprovalHost* approvalHost_ = nullptr;
  bool railOverlayOpen_ = false;
  bool railCollapsed_ = false;
  bool taskDockCollapsed_ = false;
  bool capabilityDockOpen_ = false;
  QPointer<AiCapabilityPromptDock> capabilityDock_;
  bool pickingFile_ = false;
  bool syncingDraft_ = false;
  bool hadFailure_ = false;
  bool publishQueued_ = false;
  bool draftFocusPending_ = false;
  QSet<QString> expandedReasoning_;
  QString builtLook_;
};

}  // namespace app
