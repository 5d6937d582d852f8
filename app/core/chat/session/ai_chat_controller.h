#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/chat/store/ai_chat_conversations.h"
#include "app/core/chat/store/ai_context_usage.h"
#include "app/core/chat/store/ai_draft_ocr_message.h"
#include "app/core/chat/store/ai_chat_persistence.h"
#include "app/core/chat/store/ai_chat_session.h"
#include "app/core/chat/store/ai_chat_state.h"
#include "app/core/chat/store/ai_chat_store_api.h"
#include "app/core/chat/session/ai_agent_approval_broker.h"
#include "app/core/chat/session/ai_agent_turn.h"
#include "app/core/chat/session/ai_chat_configuration.h"
#include "app/core/chat/session/ai_reply_edit.h"
#include "app/core/chat/session/ai_streamed_reply.h"
#include "app/core/chat/session/ai_token_tally.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "app/core/ai/gateway/ai_image_part_cache.h"
#include "app/core/foundation/storage/prefs.h"
#include "common/async_event.h"
#include "common/cancel_token.h"
#include "common/clock.h"
#include "common/lifetime.h"
#include "common/serial_queue.h"

namespace app {

// What the controller of one chat window works with. Absent parts are simply not used: without a
// registry work mode offers no tools, without preferences selections are not kept, without a
// store nothing is restored or saved.
struct AiChatControllerServices {
  AiProviderCatalogSource* catalog = nullptr;  // the configured providers (required)
  ai::AiChatGateway* gateway = nullptr;        // the one road to the providers (required)
  std::optional<Prefs> prefs;
  AiAgentToolRegistry* registry = nullptr;
  AiAgentApprovalBroker* approvals = nullptr;
  // The conversation store (none outside a tool-group window: nothing is restored or saved).
  std::shared_ptr<AiChatStoreApi> store;
  AiChatPersistenceOptions persistence;
  // A stop also gives up the visual tools that wait for other windows.
  std::function<void()> cancelVisualTasks;
  // The main window's OCR service: one recognition (none in windows without one).
  std::function<QCoro::Task<AiDraftRecognition>(QString imagePath, QString pipelineId, QString requestId)> recognizeImage;
  const common::Clock* clock = &common::systemClock();
};

// The AI chat tab's state and its only writer: start-up and configuration, the chat selections,
// sending with streaming or the agent loop, task progress, stop, pause, resume, retry and reply
// edits. Everything runs on the window's event loop; each step that resumes after a wait stops
// when the controller has been disposed or destroyed.
class AiChatController : public QObject, private AiAgentTurnHost {
  Q_OBJECT

 public:
  explicit AiChatController(AiChatControllerServices services, QObject* parent = nullptr);
  ~AiChatController() override;

  // Makes the initial state and starts the start-up (restore, capabilities, configuration).
  void build();
  const AiChatState& state() const { return state_; }
  // Completes when the start-up has finished; rethrows its error.
  QCoro::Task<void> initialization();

  // The one way the state changes; nothing changes after disposal.
  void replaceState(AiChatState next);
  // Replaces the conversation with the same id and marks it for saving.
  void replaceConversation(const ChatConversation& conversation);

  // The conversation rail and the composer (the operations themselves are pure state changes).
  void newConversation();
  void selectConversation(const QString& id);
  void renameConversation(const QString& id, const QString& title);
  void deleteConversation(const QString& id);
  void editDraft(const QString& text);
  void appendDraftText(const QString& text);
  void loadMessageIntoDraft(const ChatMessage& message);
  void addAttachment(const ToolInput& input);
  void removeDraftAttachment(const QString& assetId);
  void reorderDraftAttachments(int from, int to);
  // The new input takes the old one's place; nothing when the old one is gone.
  void replaceDraftAttachment(const QString& assetId, const ToolInput& input);
  void dismissRequestFailure();

  // Captures and images handed to the chat: the page names what the next capture is for just
  // before it asks for one, and forgets it when that request fails.
  AiCaptureIntent prepareOcrCapture();
  AiCaptureIntent prepareAttachmentCapture();
  void clearCaptureIntent();
  std::optional<AiCaptureIntent> captureIntent() const { return captureIntent_; }
  void acceptTransfer(const ToolTransfer& transfer);
  // OCR of an image file into the draft; failures become the composer error. Only the newest
  // recognition may change the state.
  QCoro::Task<void> recognizeImageToDraft(QString path);
  // How full the model's context would be with the active conversation and the pending draft.
  AiContextUsage contextUsage() const;
  const AiChatPersistence& persistence() const { return *persistence_; }

  // A session arriving from another window (the tab's own session is written from state()).
  void restoreSession(const AiChatSession& session);

  QCoro::Task<void> loadConfiguration(bool initial = false);
  void setMode(AiChatMode mode);
  void setModel(const QString& providerId, const QString& modelId);
  void setThinkingLevel(ThinkingLevel level);
  void setContextMode(ContextMode mode);
  void setPermissionMode(PermissionMode mode);
  void setAttachmentMode(AiAttachmentSendMode mode);
  void setGlobalCapabilities(const std::vector<AiAgentCapability>& capabilities);
  int selectionGeneration() const { return selectionGeneration_; }
  bool configurationReady() const { return configurationReady_; }
  void markSessionRestored() { memory_.sessionRestored = true; }
  // Completes once every earlier preference write has finished.
  QCoro::Task<void> flushPreferences();

  QCoro::Task<void> send(std::shared_ptr<const AiReplyEditRequest> replyEdit = nullptr);
  QCoro::Task<void> sendReplyEdit(std::shared_ptr<const AiReplyEditRequest> request);
  bool replyEditSourceValid(const AiReplyEditRequest& request) const;
  void loadEditedReply(const std::vector<ToolInput>& images, const QString& text);
  QCoro::Task<void> retry(QString messageId);
  void stop();
  void pauseTask();
  void resumeTask();
  // Cancels the running request with this reason (a session restore, disposal).
  void cancelRequest(const QString& reason);

  // Message rewrites shared by the send-time steps.
  void updateMessage(const QString& messageId, ChatMessage::Changes changes);
  void appendContextNotice(const QString& conversationId, const QString& text);
  void cancelMessage(const QString& messageId);
  void failMessage(const QString& messageId, const ai::AiGatewayFailure& failure);

  // Disposal: no state change afterwards; the last saves and preference writes still run.
  void dispose();
  bool isDisposed() const { return disposed_; }

 signals:
  void stateChanged();
  // A capture or file was handed to the chat (after the state changed with it).
  void transferAccepted();

 private:
  struct SendRun;
  enum class Compaction { neither, compacted, failed };

  void apply(const AiChatConversationChange& change);
  QCoro::Task<std::optional<QString>> storedActiveConversationId();
  QCoro::Task<void> initialize();
  QCoro::Task<void> loadGlobalCapabilities();
  QCoro::Task<void> loadConfigurationSteps(bool initial);
  void persistPreference(const char* key, const QString& value);
  void showComposerError(const QString& message);

  QCoro::Task<void> sendSteps(SendRun& run);
  bool checkBeforeSend(SendRun& run);
  void beginMessages(SendRun& run);
  QCoro::Task<void> runRequest(SendRun& run);
  QCoro::Task<ai::AiGatewayResponse> route(SendRun& run);
  QCoro::Task<Compaction> maybeCompactContext(SendRun& run);
  QCoro::Task<Compaction> compactSteps(SendRun& run);
  void completeReply(SendRun& run, const ai::AiGatewayResponse& response);
  void endWithError(SendRun& run, std::exception_ptr error);
  void cleanUpSend(SendRun& run);
  ai::AiGatewayRequest baseRequest(const SendRun& run) const;
  AiStreamProgress streamSink(const QString& messageId);
  std::shared_ptr<ai::AiImagePartCache> imageCacheFor(const QString& conversationId);

  QCoro::Task<void> waitIfTaskPausedImpl(common::CancelToken cancel);
  void releasePausedTask();
  void startElapsedTimer();
  QCoro::Task<void> flushBeforeDispose();
  QCoro::Task<void> restorePersistedSelectionsAfterTransfer();

  // The agent turn's view of this controller.
  QCoro::Task<void> waitIfTaskPaused(common::CancelToken cancel) override;
  AiAgentPermissionMode permissionMode() const override;
  void showReplyWork(const QString& content, const std::optional<QString>& reasoning, int thinkingCount) override;
  void showReplyContent(const QString& content) override;
  void setReplyAttachments(std::vector<ToolInput> attachments) override;
  void addHistoryColors(const AiAgentToolResult& result) override;
  void addTaskSteps(const std::vector<AiAgentToolCall>& calls) override;
  void setTaskStep(const QString& stepId, const QString& detail, AiAgentToolProgressStatus status) override;
  void reportToolProgress(const AiAgentToolCall& call, const AiAgentToolProgressEvent& event,
                          const common::CancelToken& turn) override;

  AiChatControllerServices services_;
  const common::Clock& clock_;
  AiChatState state_;
  std::shared_ptr<AiChatPersistence> persistence_;  // the last flush keeps it beyond the controller
  std::optional<common::CancelToken> requestCancellation_;
  std::optional<common::AsyncEvent> pausedTaskGate_;
  QTimer elapsedTimer_;
  std::shared_ptr<common::SerialQueue> preferenceQueue_;
  common::AsyncEvent initialized_;
  std::exception_ptr initializationError_;
  AiChatSelectionMemory memory_;
  bool configurationReady_ = false;
  bool disposed_ = false;
  bool sendInProgress_ = false;
  int selectionGeneration_ = 0;
  std::optional<AiCaptureIntent> captureIntent_;
  int ocrGeneration_ = 0;
  QString turnMessageId_;  // the assistant reply of the running agent turn
  // Per conversation: the images already encoded for a request.
  std::map<QString, std::shared_ptr<ai::AiImagePartCache>> imageCaches_;
  mutable AiTokenTally tokenTally_;  // the context usage shown at every change of the state
  // Last, so that it ends first: a step resumed after the controller went touches nothing of it.
  common::Lifetime lifetime_;
};

}  // namespace app
