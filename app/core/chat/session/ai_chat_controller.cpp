#include "app/core/chat/session/ai_chat_controller.h"

#include <algorithm>

#include "app/core/ai/catalog/ai_gateway_targets.h"
#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_context_budget.h"
#include "app/core/chat/session/ai_history_color_results.h"
#include "app/core/chat/session/ai_reply_failure.h"
#include "app/core/chat/session/ai_task_steps.h"
#include "app/core/ai/gateway/ai_failure_diagnostics.h"
#include "app/core/ai/gateway/ai_http_exchange.h"
#include "common/exception_text.h"
#include "common/json.h"
#include "common/log.h"
#include "common/utf16.h"

// Coroutines here keep their locals at function scope, name every task before awaiting it and
// make no closures: GCC 12 mis-destroys nested-block locals, co_await temporaries and closures
// made inside a coroutine.
namespace app {
namespace {

// The window's remembered selections, one preference after another.
QCoro::Task<AiChatStoredSelections> readStoredSelections(Prefs prefs) {
  AiChatStoredSelections stored;
  const std::pair<const char*, std::optional<QString>*> keys[] = {
      {AiChatPreferenceKeys::mode, &stored.mode},
      {AiChatPreferenceKeys::activeConversation, &stored.activeConversation},
      {AiChatPreferenceKeys::provider, &stored.provider},
      {AiChatPreferenceKeys::model, &stored.model},
      {AiChatPreferenceKeys::thinking, &stored.thinking},
      {AiChatPreferenceKeys::context, &stored.context},
      {AiChatPreferenceKeys::permission, &stored.permission},
      {AiChatPreferenceKeys::attachmentMode, &stored.attachmentMode},
  };
  QString key;
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    key = QString::fromLatin1(keys[i].first);
    *keys[i].second = co_await prefs.getString(key);
  }
  co_return stored;
}

using ai::AiFailureCode;
using ai::AiGatewayFailure;

constexpr auto kLogArea = "AiChatController";

AiGatewayFailure composerFailure(AiFailureCode code, const char* message) {
  return AiGatewayFailure(code, QString::fromUtf8(message), false);
}

QCoro::Task<void> writePreference(Prefs prefs, QString key, QString value) {
  auto writing = prefs.setString(key, value);
  co_await writing;  // a failed write is dropped: the state already holds the selection
}

QCoro::Task<void> nothing() { co_return; }

int wakeOnCancel(common::CancelToken& cancel, common::AsyncEvent gate) {
  return cancel.onCancel([gate](const QString&) { gate.set(); });
}

QString microsId(const char* prefix, const common::Clock& clock) {
  return QString::fromLatin1(prefix) + QString::number(clock.wallMicros());
}

ai::AiThinkingMode thinkingModeOf(ThinkingLevel level) {
  switch (level) {
    case ThinkingLevel::quick:
      return ai::AiThinkingMode::disabled;
    case ThinkingLevel::deep:
      return ai::AiThinkingMode::enabled;
    case ThinkingLevel::balanced:
      break;
  }
  return ai::AiThinkingMode::adaptive;
}

// The kept images first, then the reply's own, one per path and revision (a later duplicate
// takes the earlier one's place).
std::vector<ToolInput> mergedEditAttachments(const std::vector<ToolInput>& kept, const std::vector<ToolInput>& own) {
  std::vector<ToolInput> merged;
  const auto keyOf = [](const ToolInput& input) { return input.path + QLatin1Char(':') + QString::number(input.revision); };
  for (const auto* list : {&kept, &own}) {
    for (const ToolInput& input : *list) {
      const auto same = std::find_if(merged.begin(), merged.end(), [&](const ToolInput& m) { return keyOf(m) == keyOf(input); });
      if (same != merged.end()) {
        *same = input;
      } else {
        merged.push_back(input);
      }
    }
  }
  return merged;
}

ChatMessage systemNotice(const QString& id, const QString& text, ChatDateTime now) {
  ChatMessage notice;
  notice.id = id;
  notice.role = QStringLiteral("system");
  notice.content = text;
  notice.kind = ChatMessageKind::contextNotice;
  notice.createdAt = now;
  return notice;
}

}  // namespace

struct AiChatController::SendRun {
  std::shared_ptr<const AiReplyEditRequest> replyEdit;
  QString conversationId;
  common::CancelToken cancel;
  std::optional<ConfiguredAiProvider> provider;
  std::optional<ConfiguredAiModel> model;
  ChatMessage userMessage;
  QString assistantId;
  std::optional<QString> notice;
  std::vector<ai::AiGatewayMessage> context;
  QString signature;
  ai::AiGatewayRequest request;
  ai::AiGatewayResponse response;
  std::exception_ptr requestError;
};

AiChatController::AiChatController(AiChatControllerServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(*services_.clock),
      preferenceQueue_(std::make_shared<common::SerialQueue>()) {
  persistence_ = std::make_shared<AiChatPersistence>(
      services_.store,
      AiChatPersistence::Hooks{.state = [this]() -> const AiChatState& { return state_; },
                               .setState = [this](AiChatState next) { replaceState(std::move(next)); },
                               .storedActiveConversationId = [this] { return storedActiveConversationId(); }},
      std::move(services_.persistence));
  initialized_.set();
  elapsedTimer_.setInterval(1000);
  connect(&elapsedTimer_, &QTimer::timeout, this, [this] {
    if (!disposed_) replaceState(state_.copyWith({.elapsedSeconds = state_.elapsedSeconds + 1}));
  });
}

// The last flush keeps the preference queue alive until its writes have finished.
AiChatController::~AiChatController() { dispose(); }

void AiChatController::build() {
  state_ = AiChatState::initial(clock_);
  initialized_ = common::AsyncEvent();
  initialize();  // detached; `initialization()` waits for it
}

QCoro::Task<void> AiChatController::initialization() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  co_await initialized_.wait();
  if (alive.alive() && initializationError_) std::rethrow_exception(initializationError_);
}

QCoro::Task<std::optional<QString>> AiChatController::storedActiveConversationId() {
  if (!services_.prefs) co_return std::nullopt;
  Prefs prefs = *services_.prefs;
  auto reading = prefs.getString(QString::fromLatin1(AiChatPreferenceKeys::activeConversation));
  std::optional<QString> stored = co_await reading;
  co_return stored;
}

QCoro::Task<void> AiChatController::initialize() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  // Waiters hold the event, not the controller: they wake even when the controller went.
  const common::AsyncEvent initialized = initialized_;
  auto restoring = persistence_->restoreFromStore();  // reports its own failures in the state
  co_await restoring;
  if (alive.alive() && !disposed_) {
    auto capabilities = loadGlobalCapabilities();
    co_await capabilities;
  }
  if (alive.alive() && !disposed_) {
    auto configuration = loadConfiguration(true);
    co_await configuration;
  }
  initialized.set();
}

QCoro::Task<void> AiChatController::loadGlobalCapabilities() {
  if (!services_.prefs) co_return;
  Prefs prefs = *services_.prefs;
  auto reading = prefs.getString(QString::fromLatin1(AiChatPreferenceKeys::globalCapabilities));
  const common::Lifetime::Guard alive = lifetime_.guard();
  const std::optional<QString> stored = co_await reading;
  const std::vector<AiAgentCapability> capabilities = capabilitiesFromJson(stored);
  if (alive.alive() && !disposed_ && !capabilities.empty()) replaceState(state_.copyWith({.globalCapabilities = capabilities}));
}

void AiChatController::replaceState(AiChatState next) {
  if (disposed_) return;
  state_ = std::move(next);
  emit stateChanged();
}

void AiChatController::replaceConversation(const ChatConversation& conversation) {
  if (disposed_ || !state_.conversationById(conversation.id)) return;
  apply(app::replaceConversation(state_, conversation));
}

void AiChatController::apply(const AiChatConversationChange& change) {
  if (disposed_) return;
  replaceState(change.state);
  if (change.markDirty) persistence_->markDirty(*change.markDirty);
  if (change.deletePersisted) persistence_->deletePersisted(*change.deletePersisted);
  if (change.selectionChanged) ++selectionGeneration_;
  if (change.writeMode) persistPreference(AiChatPreferenceKeys::mode, chatEnumName(state_.mode));
  if (change.writeActiveConversation) persistPreference(AiChatPreferenceKeys::activeConversation, state_.activeConversationId);
}

void AiChatController::newConversation() { apply(app::newConversation(state_, clock_)); }

void AiChatController::selectConversation(const QString& id) {
  if (const auto change = app::selectConversation(state_, id)) apply(*change);
}

void AiChatController::renameConversation(const QString& id, const QString& title) {
  if (const auto change = app::renameConversation(state_, id, title, clock_)) apply(*change);
}

void AiChatController::deleteConversation(const QString& id) {
  if (const auto change = app::deleteConversation(state_, id, clock_)) apply(*change);
}


// Configuration ----------------------------------------------------------------------------------

QCoro::Task<void> AiChatController::loadConfiguration(bool initial) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto steps = loadConfigurationSteps(initial);
  std::exception_ptr error;
  try {
    co_await steps;
  } catch (...) {
    error = std::current_exception();
  }
  if (!error || !alive.alive() || disposed_) co_return;
  common::debugLog(kLogArea, QStringLiteral("configuration load failed: ") + common::exceptionText(error));
  configurationReady_ = false;
  replaceState(state_.copyWith({.loadingConfiguration = false, .composerError = QStringLiteral("AI 配置读取失败，请稍后重试")}));
}

QCoro::Task<void> AiChatController::loadConfigurationSteps(bool initial) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto loading = services_.catalog->load();
  const ConfiguredAiCatalog catalog = co_await loading;
  if (!alive.alive() || disposed_) co_return;
  AiChatStoredSelections stored;
  if (services_.prefs) {
    auto reading = readStoredSelections(*services_.prefs);
    stored = co_await reading;
    if (!alive.alive() || disposed_) co_return;
  }
  const AiChatConfigurationChoice choice = chooseConfiguration(catalog, stored, memory_, state_, initial);
  memory_ = choice.memory;
  replaceState(state_.copyWith(choice.changes));
  configurationReady_ = true;
}

void AiChatController::persistPreference(const char* key, const QString& value) {
  if (!services_.prefs) return;
  preferenceQueue_->enqueue([prefs = *services_.prefs, key = QString::fromLatin1(key), value]() {
    return writePreference(prefs, key, value);
  });
}

QCoro::Task<void> AiChatController::flushPreferences() {
  const auto queue = preferenceQueue_;
  auto flushed = queue->run([] { return nothing(); });
  co_await flushed;
}

void AiChatController::setMode(AiChatMode mode) {
  if (mode == state_.mode) return;
  const auto first = std::find_if(state_.conversations.begin(), state_.conversations.end(),
                                  [&](const ChatConversation& c) { return c.mode == mode; });
  if (first == state_.conversations.end()) return;
  const QString activeId = first->id;
  replaceState(state_.copyWith({.activeConversationId = activeId, .mode = mode, .clearTaskProgress = true, .clearComposerError = true}));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::mode, chatEnumName(mode));
  persistPreference(AiChatPreferenceKeys::activeConversation, activeId);
}

void AiChatController::setModel(const QString& providerId, const QString& modelId) {
  const auto provider = std::find_if(state_.providers.begin(), state_.providers.end(),
                                     [&](const ConfiguredAiProvider& p) { return p.enabled && p.id == providerId; });
  if (provider == state_.providers.end()) return;
  const ConfiguredAiModel* model = provider->modelById(modelId);
  if (!model) return;
  memory_.chosenProviderId = providerId;
  memory_.chosenModelId = modelId;
  const bool hasImage = std::any_of(state_.draftAttachments.begin(), state_.draftAttachments.end(), ai::isImageAttachment);
  AiChatState::Changes changes{.providerId = providerId, .modelId = modelId};
  if (hasImage && !model->supportsImageChat()) {
    changes.composerError = QStringLiteral("当前模型不支持图片输入与识别，请切换支持图片的模型。输入文字和附件已保留。");
  } else {
    changes.clearComposerError = true;
  }
  replaceState(state_.copyWith(std::move(changes)));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::provider, providerId);
  persistPreference(AiChatPreferenceKeys::model, modelId);
}

void AiChatController::setThinkingLevel(ThinkingLevel level) {
  replaceState(state_.copyWith({.thinkingLevel = level}));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::thinking, chatEnumName(level));
}

void AiChatController::setContextMode(ContextMode mode) {
  replaceState(state_.copyWith({.contextMode = mode}));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::context, chatEnumName(mode));
}

void AiChatController::setPermissionMode(PermissionMode mode) {
  replaceState(state_.copyWith({.permissionMode = mode}));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::permission, chatEnumName(mode));
}

void AiChatController::setAttachmentMode(AiAttachmentSendMode mode) {
  replaceState(state_.copyWith({.attachmentMode = mode, .clearComposerError = true}));
  ++selectionGeneration_;
  persistPreference(AiChatPreferenceKeys::attachmentMode, chatEnumName(mode));
}

void AiChatController::setGlobalCapabilities(const std::vector<AiAgentCapability>& capabilities) {
  std::vector<AiAgentCapability> set;
  for (const AiAgentCapability capability : capabilities) {
    if (std::find(set.begin(), set.end(), capability) == set.end()) set.push_back(capability);
  }
  auto sorted = [](std::vector<AiAgentCapability> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  if (sorted(set) == sorted(state_.globalCapabilities)) return;
  replaceState(state_.copyWith({.globalCapabilities = set}));
  common::Json names = common::Json::array();
  for (const AiAgentCapability capability : set) names.push_back(aiAgentCapabilityName(capability).toStdString());
  persistPreference(AiChatPreferenceKeys::globalCapabilities, QString::fromStdString(common::writeJson(names)));
}

// Message rewrites -------------------------------------------------------------------------------

void AiChatController::updateMessage(const QString& messageId, ChatMessage::Changes changes) {
  if (disposed_) return;
  for (const ChatConversation& conversation : state_.conversations) {
    const auto it = std::find_if(conversation.messages.begin(), conversation.messages.end(),
                                 [&](const ChatMessage& m) { return m.id == messageId; });
    if (it == conversation.messages.end()) continue;
    std::vector<ChatMessage> messages = conversation.messages;
    messages[static_cast<std::size_t>(it - conversation.messages.begin())] = it->copyWith(std::move(changes));
    replaceConversation(conversation.copyWith({.messages = std::move(messages)}, clock_));
    return;
  }
}

void AiChatController::appendContextNotice(const QString& conversationId, const QString& text) {
  const ChatConversation* conversation = state_.conversationById(conversationId);
  if (!conversation || disposed_) return;
  std::vector<ChatMessage> messages = conversation->messages;
  messages.push_back(systemNotice(microsId("context-notice-", clock_), text, ChatDateTime::now(clock_)));
  replaceConversation(conversation->copyWith({.messages = std::move(messages)}, clock_));
}

void AiChatController::cancelMessage(const QString& messageId) {
  if (disposed_) return;
  for (const ChatConversation& conversation : state_.conversations) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.id != messageId) continue;
      ChatMessage::Changes changes{.status = ChatMessageStatus::cancelled};
      if (message.content.isEmpty()) changes.content = QStringLiteral("已停止生成");
      updateMessage(messageId, std::move(changes));
      if (state_.taskProgress) replaceState(state_.copyWith({.taskProgress = state_.taskProgress->copyWith({.cancelled = true})}));
      return;
    }
  }
}

void AiChatController::failMessage(const QString& messageId, const ai::AiGatewayFailure& failure) {
  if (disposed_) return;
  for (const ChatConversation& conversation : state_.conversations) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.id != messageId) continue;
      const ConfiguredAiProvider* provider = state_.activeProvider();
      const AiReplyFailureContext context{provider ? provider->name : message.providerId, message.modelId, state_.mode,
                                          ChatDateTime::now(clock_)};
      updateMessage(messageId, {.content = failedReplyContent(message.content, failure),
                                .status = ChatMessageStatus::failed,
                                .error = failedReplyDiagnostics(failure, context)});
      AiChatState::Changes changes{.requestFailure = failure};
      if (failure.showInComposer()) {
        changes.composerError = failure.message();
      } else {
        changes.clearComposerError = true;
      }
      replaceState(state_.copyWith(std::move(changes)));
      return;
    }
  }
}

// Sending ----------------------------------------------------------------------------------------

QCoro::Task<void> AiChatController::send(std::shared_ptr<const AiReplyEditRequest> replyEdit) {
  if (sendInProgress_ || state_.sending) co_return;
  if (state_.draft.trimmed().isEmpty() && state_.draftAttachments.empty()) co_return;
  SendRun run;
  run.replyEdit = std::move(replyEdit);
  sendInProgress_ = true;
  run.conversationId = state_.activeConversationId;
  requestCancellation_ = run.cancel;
  replaceState(state_.copyWith({.sending = true,
                                .elapsedSeconds = 0,
                                .taskRunStatus = state_.mode == AiChatMode::work ? AiTaskRunStatus::running : AiTaskRunStatus::idle,
                                .clearTaskProgress = true,
                                .clearComposerError = true,
                                .clearRequestFailure = true}));
  startElapsedTimer();
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto steps = sendSteps(run);
  std::exception_ptr error;
  try {
    co_await steps;
  } catch (...) {
    error = std::current_exception();
  }
  if (!alive.alive()) co_return;  // the tab went: nobody waits for this reply
  cleanUpSend(run);
  if (error) std::rethrow_exception(error);
}

QCoro::Task<void> AiChatController::sendSteps(SendRun& run) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto started = initialization();
  co_await started;  // an error of the start-up passes on after the clean-up
  if (!alive.alive() || disposed_ || run.cancel.isCancelled()) co_return;
  auto loaded = loadConfiguration();
  co_await loaded;
  if (!alive.alive() || disposed_ || run.cancel.isCancelled() || !configurationReady_ || !checkBeforeSend(run)) co_return;
  beginMessages(run);
  auto requested = runRequest(run);
  try {
    co_await requested;
  } catch (...) {
    run.requestError = std::current_exception();
  }
  if (alive.alive() && run.requestError) endWithError(run, run.requestError);
}

bool AiChatController::checkBeforeSend(SendRun& run) {
  const auto refuse = [this](const QString& composerError, std::optional<AiGatewayFailure> failure = std::nullopt) {
    AiChatState::Changes changes{.composerError = composerError};
    if (failure) changes.requestFailure = *failure;
    replaceState(state_.copyWith(std::move(changes)));
    return false;
  };
  if (run.replyEdit && (state_.activeConversationId != run.conversationId || !replyEditSourceValid(*run.replyEdit))) {
    return refuse(QStringLiteral("原回复或会话已变化，请重新打开编辑弹窗"));
  }
  const QString draft = state_.draft;
  const std::vector<ToolInput> attachments = state_.draftAttachments;
  if (draft.trimmed().isEmpty() && attachments.empty()) return false;
  const std::vector<ToolInput> images = imageAttachments(attachments);
  const ConfiguredAiProvider* provider = state_.activeProvider();
  const ConfiguredAiModel* model = state_.activeModel();
  if (!provider || !model) {
    return refuse(QStringLiteral("请先在主窗口“云端模型”设置中配置并启用模型"),
                  composerFailure(AiFailureCode::configurationMissing, "尚未配置或启用 AI 模型，请在设置中选择供应商与模型"));
  }
  if (!provider->credentialReady) {
    return refuse(QStringLiteral("请先在主窗口“云端模型”设置中配置 API Key"),
                  composerFailure(AiFailureCode::configurationMissing, "尚未配置 AI API Key，请在设置中填写供应商密钥"));
  }
  const bool sendImages = shouldSendImages(model, state_.attachmentMode);
  if (!images.empty() && sendImages && !model->supportsImageChat()) {
    return refuse(QStringLiteral("当前模型不支持图片，请切换多模态模型或改用 OCR 文本"),
                  composerFailure(AiFailureCode::unsupportedInput, "当前模型不支持图片输入与识别，请切换支持图片的模型。输入文字和附件已保留。"));
  }
  if (!images.empty() && !sendImages && draft.trimmed().isEmpty() && !hasTextAttachment(QString(), attachments)) {
    return refuse(QStringLiteral("当前模式需要 OCR 文本，请先识别图片文字或切换多模态模型"));
  }
  run.provider = *provider;
  run.model = *model;
  ChatMessage& user = run.userMessage;
  user.id = microsId("message-", clock_);
  user.role = QStringLiteral("user");
  user.content = draft;
  user.attachments = attachments;
  user.providerId = provider->id;
  user.modelId = model->id;
  user.thinkingLevel = state_.thinkingLevel;
  user.contextMode = state_.contextMode;
  user.permissionMode = state_.permissionMode;
  user.attachmentMode = actualAttachmentMode(model, images, state_.attachmentMode);
  user.sourceAttachmentCount = static_cast<std::int64_t>(images.size());
  user.createdAt = ChatDateTime::now(clock_);
  run.assistantId = user.id + QStringLiteral("-assistant");
  return true;
}

void AiChatController::beginMessages(SendRun& run) {
  const ChatMessage& user = run.userMessage;
  ChatMessage assistant = user;
  assistant.id = run.assistantId;
  assistant.role = QStringLiteral("assistant");
  assistant.content = run.replyEdit ? QStringLiteral("正在修改选中内容…") : QString();
  assistant.attachments.clear();
  assistant.status = ChatMessageStatus::sending;
  assistant.sourceAttachmentCount = 0;

  const ChatConversation& active = state_.activeConversation();
  std::vector<ChatMessage> messages = active.messages;
  messages.push_back(user);
  messages.push_back(assistant);
  ChatConversation::Changes changes{.messages = std::move(messages)};
  if (active.title == defaultConversationTitle(active.mode) && !user.content.isEmpty()) {
    changes.title = common::cutUtf16(user.content, 24);  // never inside a surrogate pair
  }
  replaceConversation(active.copyWith(std::move(changes), clock_));
  replaceState(state_.copyWith({.draft = QString(),
                                .draftAttachments = std::vector<ToolInput>{},
                                .clearTaskProgress = true,
                                .clearComposerError = true,
                                .clearRequestFailure = true}));
}

ai::AiGatewayRequest AiChatController::baseRequest(const SendRun& run) const {
  ai::AiGatewayRequest request;
  request.provider = aiProviderTarget(*run.provider);
  request.model = aiModelTarget(*run.model);
  request.useCase = ai::AiGatewayUseCase::chat;
  return request;
}

QCoro::Task<void> AiChatController::runRequest(SendRun& run) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  if (!run.replyEdit) {
    auto compacting = maybeCompactContext(run);
    const Compaction compaction = co_await compacting;
    if (!alive.alive()) throw cancelledTurnFailure();
    if (compaction == Compaction::compacted) run.notice = QStringLiteral("已自动压缩上下文");
    if (compaction == Compaction::failed) run.notice = QStringLiteral("自动压缩失败，已保留最近对话继续");
    run.context = buildContextMessages(state_);
  } else {
    run.context = gatewayMessages(state_, {run.userMessage});
  }
  run.signature = contextSignature(state_, run.context);
  run.request = baseRequest(run);
  run.request.messages = run.context;
  AiAgentToolRegistry* registry = state_.mode == AiChatMode::work ? services_.registry : nullptr;
  if (registry && run.model->supportsToolCalling()) run.request.tools = registry->wireDefinitions();
  run.request.systemPrompt =
      run.replyEdit ? systemPrompt(state_, false) + QStringLiteral("\n\n") + run.replyEdit->protocol() : systemPrompt(state_);
  run.request.thinkingMode = thinkingModeOf(state_.thinkingLevel);
  run.request.imageCache = imageCacheFor(run.conversationId);
  auto paused = waitIfTaskPausedImpl(run.cancel);
  co_await paused;
  if (!alive.alive() || run.cancel.isCancelled()) throw cancelledTurnFailure();
  auto routed = route(run);
  run.response = co_await routed;
  if (!alive.alive()) throw cancelledTurnFailure();
  completeReply(run, run.response);
}

std::shared_ptr<ai::AiImagePartCache> AiChatController::imageCacheFor(const QString& conversationId) {
  auto& cache = imageCaches_[conversationId];
  if (!cache) cache = std::make_shared<ai::AiImagePartCache>();
  return cache;
}

AiStreamProgress AiChatController::streamSink(const QString& messageId) {
  return [this, alive = lifetime_.guard(), messageId](const QString& content, const std::optional<QString>& reasoning,
                                                      int thinkingCount) {
    if (!alive.alive()) return;
    ChatMessage::Changes changes{.content = content, .thinkingCount = thinkingCount};
    if (reasoning) changes.reasoning = *reasoning;
    updateMessage(messageId, std::move(changes));
  };
}

QCoro::Task<ai::AiGatewayResponse> AiChatController::route(SendRun& run) {
  if (!run.replyEdit && run.request.tools.empty() && ai::AiChatGateway::supportsStreaming(run.request)) {
    auto streamed = sendStreamingResponse(*services_.gateway, run.request, run.cancel, streamSink(run.assistantId));
    co_return co_await streamed;
  }
  turnMessageId_ = run.assistantId;
  AiAgentTurnRequest turn;
  turn.request = run.request;
  turn.cancel = run.cancel;
  turn.registry = state_.mode == AiChatMode::work ? services_.registry : nullptr;
  turn.approvals = services_.approvals;
  turn.modelSupportsImages = run.model->supportsImageChat();
  turn.userText = run.userMessage.content;
  turn.userAttachments = run.userMessage.attachments;
  auto turning = runAgentTurn(*services_.gateway, *this, std::move(turn));
  co_return co_await turning;
}

void AiChatController::completeReply(SendRun& run, const ai::AiGatewayResponse& response) {
  QString content = response.content;
  std::optional<std::vector<ToolInput>> attachments;
  if (run.replyEdit) {
    if (run.cancel.isCancelled()) throw cancelledTurnFailure();
    std::optional<QString> formatError;
    try {
      if (!replyEditSourceValid(*run.replyEdit)) throw AiReplyEditFormatError(QStringLiteral("原回复已经变化，请重新打开编辑弹窗"));
      content = run.replyEdit->merge(response.content);
    } catch (const AiReplyEditFormatError& error) {
      formatError = error.message();
    }
    if (formatError) {
      updateMessage(run.assistantId, {.content = QStringLiteral("AI 返回内容（尚未合并）：\n\n") + response.content});
      throw AiGatewayFailure(AiFailureCode::unsupportedInput, *formatError + QStringLiteral("；已保留返回内容，原回复未被修改"), false);
    }
    const ChatConversation* conversation = state_.conversationById(run.conversationId);
    std::vector<ToolInput> own;
    if (conversation) {
      for (const ChatMessage& message : conversation->messages) {
        if (message.id == run.assistantId) own = message.attachments;
      }
    }
    attachments = mergedEditAttachments(run.replyEdit->keptImages(), own);
  }
  ChatMessage::Changes changes{.content = content,
                               .attachments = std::move(attachments),
                               .status = ChatMessageStatus::complete,
                               .reasoning = response.reasoning,
                               .thinkingCount = response.thinkingCount,
                               .durationMs = response.elapsedMs,
                               .promptTokens = response.promptTokens,
                               .completionTokens = response.completionTokens,
                               .contextSignature = run.signature};
  updateMessage(run.assistantId, std::move(changes));
}

void AiChatController::endWithError(SendRun& run, std::exception_ptr error) {
  if (disposed_) return;
  const auto end = [&](const AiGatewayFailure& failure) {
    if (failure.code() == AiFailureCode::cancelled) {
      cancelMessage(run.assistantId);
    } else {
      failMessage(run.assistantId, failure);
    }
  };
  try {
    std::rethrow_exception(error);
  } catch (const AiGatewayFailure& failure) {
    end(failure);
  } catch (const ai::AiHttpError& httpError) {
    end(ai::failureForHttpError(httpError));
  } catch (...) {
    AiGatewayFailure::Details details;
    details.providerResponseBody = ai::redactAiDiagnostics(common::exceptionText(std::current_exception()));
    failMessage(run.assistantId,
                AiGatewayFailure(AiFailureCode::providerUnavailable, QStringLiteral("AI 请求未完成，请查看错误日志"), false, details));
  }
}

void AiChatController::cleanUpSend(SendRun& run) {
  releasePausedTask();
  requestCancellation_.reset();
  elapsedTimer_.stop();
  turnMessageId_.clear();
  if (!disposed_) {
    if (run.notice) appendContextNotice(run.conversationId, *run.notice);
    replaceState(state_.copyWith({.sending = false, .elapsedSeconds = 0, .taskRunStatus = AiTaskRunStatus::idle}));
  }
  sendInProgress_ = false;
}

void AiChatController::startElapsedTimer() {
  elapsedTimer_.stop();
  elapsedTimer_.start();
}

// Compaction -------------------------------------------------------------------------------------

QCoro::Task<AiChatController::Compaction> AiChatController::maybeCompactContext(SendRun& run) {
  if (state_.contextMode != ContextMode::automatic) co_return Compaction::neither;
  const std::int64_t window = run.model->contextWindow;
  if (contextTokens(state_, buildContextMessages(state_, {.enforceBudget = false})) < contextShare(window, kCompactionThreshold)) {
    co_return Compaction::neither;
  }
  auto compacting = compactSteps(run);
  std::exception_ptr error;
  Compaction outcome = Compaction::failed;
  try {
    outcome = co_await compacting;
  } catch (...) {
    error = std::current_exception();
  }
  if (!error) co_return outcome;
  if (run.cancel.isCancelled()) std::rethrow_exception(error);
  common::debugLog(kLogArea, QStringLiteral("Automatic context compression failed: ") + common::exceptionText(error));
  co_return Compaction::failed;
}

QCoro::Task<AiChatController::Compaction> AiChatController::compactSteps(SendRun& run) {
  const QString conversationId = state_.activeConversationId;
  const QString existingSummary = state_.activeConversation().contextSummary.value_or(QString());
  const std::vector<ChatMessage> messages = contextChatMessages(state_);
  const auto user = std::find_if(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == run.userMessage.id; });
  const std::size_t userIndex = static_cast<std::size_t>(user - messages.begin());
  if (user == messages.end() || userIndex == 0) co_return Compaction::failed;
  const std::vector<ai::AiGatewayMessage> converted = gatewayMessages(state_, messages);
  const AiContextEstimate estimate(contextFixedTokens(state_), converted);
  const std::size_t cut =
      compactionCutPoint(converted, estimate, userIndex, contextShare(run.model->contextWindow, kCompactionTarget));
  if (cut == 0) co_return Compaction::failed;
  const std::vector<ChatMessage> summarised(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(cut));
  const common::Lifetime::Guard alive = lifetime_.guard();
  auto requesting = requestContextSummary(*services_.gateway, baseRequest(run), existingSummary,
                                          gatewayMessages(state_, summarised, true), run.cancel);
  const QString summary = co_await requesting;
  if (!alive.alive() || disposed_) co_return Compaction::failed;
  const ChatConversation* conversation = state_.conversationById(conversationId);
  if (summary.isEmpty() || !conversation) co_return Compaction::failed;
  replaceConversation(conversation->copyWith({.contextSummary = summary, .contextSummaryThroughMessageId = summarised.back().id}, clock_));
  co_return Compaction::compacted;
}

// Stop, pause, resume, retry -----------------------------------------------------------------------

void AiChatController::releasePausedTask() {
  if (!pausedTaskGate_) return;
  const common::AsyncEvent gate = *pausedTaskGate_;
  pausedTaskGate_.reset();
  gate.set();
}

QCoro::Task<void> AiChatController::waitIfTaskPausedImpl(common::CancelToken cancel) {
  const common::Lifetime::Guard alive = lifetime_.guard();
  common::AsyncEvent gate;
  int callbackId = 0;
  while (alive.alive() && state_.taskRunStatus == AiTaskRunStatus::paused && !disposed_ && !cancel.isCancelled()) {
    if (!pausedTaskGate_) pausedTaskGate_.emplace();
    gate = *pausedTaskGate_;
    callbackId = wakeOnCancel(cancel, gate);
    co_await gate.wait();
    cancel.removeCallback(callbackId);
  }
}

void AiChatController::stop() {
  if (!state_.sending) return;
  releasePausedTask();
  if (services_.cancelVisualTasks) services_.cancelVisualTasks();
  cancelRequest(QStringLiteral("用户停止生成"));
}

void AiChatController::cancelRequest(const QString& reason) {
  if (requestCancellation_) requestCancellation_->cancel(reason);
}

void AiChatController::pauseTask() {
  if (!state_.sending || state_.mode != AiChatMode::work || state_.taskRunStatus != AiTaskRunStatus::running) return;
  if (!pausedTaskGate_) pausedTaskGate_.emplace();
  replaceState(state_.copyWith({.taskRunStatus = AiTaskRunStatus::paused}));
}

void AiChatController::resumeTask() {
  if (!state_.sending || state_.mode != AiChatMode::work || state_.taskRunStatus != AiTaskRunStatus::paused) return;
  releasePausedTask();
  replaceState(state_.copyWith({.taskRunStatus = AiTaskRunStatus::running}));
}

QCoro::Task<void> AiChatController::retry(QString messageId) {
  if (state_.sending) co_return;
  const ChatConversation& active = state_.activeConversation();
  const auto it = std::find_if(active.messages.begin(), active.messages.end(), [&](const ChatMessage& m) { return m.id == messageId; });
  const std::ptrdiff_t index = it - active.messages.begin();
  if (it == active.messages.end() || index == 0 || active.messages[static_cast<std::size_t>(index - 1)].role != QLatin1String("user")) {
    co_return;
  }
  const ChatMessage question = active.messages[static_cast<std::size_t>(index - 1)];
  std::vector<ChatMessage> messages = active.messages;
  messages.erase(messages.begin() + index - 1, messages.begin() + index + 1);
  replaceConversation(active.copyWith({.messages = std::move(messages)}, clock_));
  replaceState(state_.copyWith({.draft = question.content, .draftAttachments = question.attachments, .clearComposerError = true}));
  auto sending = send();
  co_await sending;
}

// Reply edits ------------------------------------------------------------------------------------

bool AiChatController::replyEditSourceValid(const AiReplyEditRequest& request) const {
  for (const ChatMessage& message : state_.activeConversation().messages) {
    if (message.id == request.sourceMessageId()) {
      return AiReplyEditRequest::fingerprint(message.content, message.attachments) == request.version();
    }
  }
  return false;
}

void AiChatController::loadEditedReply(const std::vector<ToolInput>& images, const QString& text) {
  AiChatState::Changes changes{.draft = text, .draftAttachments = images, .clearComposerError = true, .clearRequestFailure = true};
  if (std::any_of(images.begin(), images.end(), ai::isImageAttachment)) changes.attachmentMode = AiAttachmentSendMode::image;
  replaceState(state_.copyWith(std::move(changes)));
}

QCoro::Task<void> AiChatController::sendReplyEdit(std::shared_ptr<const AiReplyEditRequest> request) {
  if (sendInProgress_ || state_.sending) co_return;
  if (!replyEditSourceValid(*request)) {
    replaceState(state_.copyWith({.composerError = QStringLiteral("原回复或会话已变化，请重新打开编辑弹窗")}));
    co_return;
  }
  if (request->localOnly()) {
    const ChatConversation& active = state_.activeConversation();
    ChatMessage copy = systemNotice(microsId("reply-copy-", clock_), request->markdown(), ChatDateTime::now(clock_));
    copy.role = QStringLiteral("assistant");
    copy.kind = ChatMessageKind::message;
    copy.attachments = request->keptImages();
    std::vector<ChatMessage> messages = active.messages;
    messages.push_back(std::move(copy));
    replaceConversation(active.copyWith({.messages = std::move(messages)}, clock_));
    co_return;
  }
  if (!request->hasTargets()) {
    replaceState(state_.copyWith({.composerError = QStringLiteral("请先选择本次要修改的内容")}));
    co_return;
  }
  loadEditedReply(request->selectedImages(), request->text());
  auto sending = send(request);
  co_await sending;
}

// The agent turn's host --------------------------------------------------------------------------

QCoro::Task<void> AiChatController::waitIfTaskPaused(common::CancelToken cancel) {
  auto waiting = waitIfTaskPausedImpl(cancel);
  co_await waiting;
}

AiAgentPermissionMode AiChatController::permissionMode() const { return agentPermissionMode(state_.permissionMode); }

void AiChatController::showReplyWork(const QString& content, const std::optional<QString>& reasoning, int thinkingCount) {
  ChatMessage::Changes changes{.content = content, .thinkingCount = thinkingCount};
  if (reasoning) changes.reasoning = *reasoning;
  updateMessage(turnMessageId_, std::move(changes));
}

void AiChatController::showReplyContent(const QString& content) { updateMessage(turnMessageId_, {.content = content}); }

void AiChatController::setReplyAttachments(std::vector<ToolInput> attachments) {
  updateMessage(turnMessageId_, {.attachments = std::move(attachments)});
}

void AiChatController::addHistoryColors(const AiAgentToolResult& result) {
  const std::vector<AiHistoryColor> cards = historyColorsFromToolResult(result);
  if (cards.empty()) return;
  for (const ChatConversation& conversation : state_.conversations) {
    for (const ChatMessage& message : conversation.messages) {
      if (message.id == turnMessageId_) {
        updateMessage(turnMessageId_, {.historyColors = mergedHistoryColors(message.historyColors, cards)});
        return;
      }
    }
  }
}

void AiChatController::addTaskSteps(const std::vector<AiAgentToolCall>& calls) {
  if (calls.empty()) return;
  replaceState(state_.copyWith({.taskProgress = withTaskSteps(state_.taskProgress, calls, turnMessageId_)}));
}

void AiChatController::setTaskStep(const QString& stepId, const QString& detail, AiAgentToolProgressStatus status) {
  if (!state_.taskProgress) return;
  replaceState(state_.copyWith({.taskProgress = withTaskStep(*state_.taskProgress, stepId, detail, taskStepStatus(status))}));
}

void AiChatController::reportToolProgress(const AiAgentToolCall& call, const AiAgentToolProgressEvent& event,
                                          const common::CancelToken& turn) {
  if (disposed_ || turn.isCancelled() || !state_.sending) return;
  if (!state_.taskProgress || state_.taskProgress->messageId != turnMessageId_ || turnMessageId_.isEmpty()) return;
  replaceState(state_.copyWith({.taskProgress = withToolProgressEvent(*state_.taskProgress, call.id, event)}));
}

// Session transfer -------------------------------------------------------------------------------

void AiChatController::restoreSession(const AiChatSession& session) {
  releasePausedTask();
  cancelRequest(QStringLiteral("window group transfer"));
  elapsedTimer_.stop();
  const std::optional<AiChatState> restored = restoreSessionState(state_, session);
  if (!restored || disposed_) return;
  memory_.sessionRestored = true;
  persistence_->setSessionRestored();
  replaceState(*restored);  // not marked dirty: the store already holds these conversations
  restorePersistedSelectionsAfterTransfer();  // detached
}

QCoro::Task<void> AiChatController::restorePersistedSelectionsAfterTransfer() {
  const common::Lifetime::Guard alive = lifetime_.guard();
  const int generation = selectionGeneration_;
  std::exception_ptr error;
  auto started = initialization();
  try {
    co_await started;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) common::debugLog(kLogArea, QStringLiteral("start-up failed before a transfer: ") + common::exceptionText(error));
  if (!alive.alive() || disposed_ || generation != selectionGeneration_ || !services_.prefs) co_return;
  auto written = flushPreferences();
  co_await written;
  if (!alive.alive() || disposed_ || generation != selectionGeneration_) co_return;
  auto reading = readStoredSelections(*services_.prefs);
  const AiChatStoredSelections stored = co_await reading;
  if (!alive.alive() || disposed_ || generation != selectionGeneration_) co_return;
  replaceState(applyStoredSelections(state_, stored));
}

// Disposal ---------------------------------------------------------------------------------------

void AiChatController::dispose() {
  if (disposed_) return;
  disposed_ = true;
  releasePausedTask();
  cancelRequest(QStringLiteral("聊天窗口已关闭"));
  elapsedTimer_.stop();
  flushBeforeDispose();  // detached
}

QCoro::Task<void> AiChatController::flushBeforeDispose() {
  const auto queue = preferenceQueue_;  // both outlive the controller
  const auto persistence = persistence_;
  auto flushing = persistence->flushAndDispose();  // bounded; reports its own failures
  co_await flushing;
  auto written = queue->run([] { return nothing(); });
  co_await written;
}

}  // namespace app
