#include "app/features/translation/translation_window_page.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <qcoro/qcorofuture.h>

#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/ocr/ocr_messages.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/core/translation/catalog/translation_model_capabilities.h"
#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/planning/translation_workload_routing.h"
#include "app/core/translation/translation_messages.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/shared/picture_input/picture_pane.h"
#include "app/shared/picture_input/picture_tool_actions.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/features/translation/translation_capabilities_dialog.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_gateway_messages.h"
#include "app/features/translation/translation_status_update.h"
#include "app/features/translation/translation_agent_result_codec.h"
#include "app/features/translation/translation_session_codec.h"
#include "app/features/translation/translation_long_text_prompt.h"
#include "app/features/translation/translation_page_texts.h"
#include "app/features/translation/translation_picker_cards.h"
#include "app/features/translation/translation_result_pane.h"
#include "app/shared/widgets/after_frame.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/model_picker/model_picker_details_dialog.h"
#include "app/shared/widgets/model_picker/unified_model_picker.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/shared/widgets/view_environment.h"
#include "common/detached_task.h"
#include "common/exception_text.h"
#include "common/log.h"
#include "common/timeout.h"

namespace app {

using common::Json;

namespace {

constexpr const char* kLightModelId = "translation/core/small100-int8";
const QString kUndecodablePick = QStringLiteral("图片无法解码，旧输入仍保留");
const QString kUndecodableOriginal = QStringLiteral("原始图片无法解码");

bool hasRequestFailure(const TranslationState& state) {
  return state.requestFailureStatusCode || state.requestFailureResponseBody;
}

}  // namespace

TranslationWindowPage::TranslationWindowPage(TranslationWindowPageDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)),
      controller_(*d_.controller),
      m_(d_.memory ? d_.memory : std::make_shared<TranslationPageMemory>(d_.send, *d_.clock)),
      picture_(pictureLinks()) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  TranslationResultPaneCallbacks result;
  result.onOpenModelPicker = [this] { start(openModelPicker(), "model picker"); };
  result.onSourceLanguage = [this](QString label) { start(controller_.setSourceLanguage(std::move(label)), "source language"); };
  result.onTargetLanguage = [this](QString label) { start(controller_.setTargetLanguage(std::move(label)), "target language"); };
  result.onSwap = [this] { start(controller_.swapLanguages(), "swap languages"); };
  result.onSourceEdited = [this](QString text) { controller_.editSource(std::move(text)); };
  result.onTranslationEdited = [this](QString text) { controller_.editTranslation(std::move(text)); };
  result.onRetranslate = [this] { start(controller_.translate(), "translate"); };
  result.onRestoreMachine = [this] { controller_.restoreMachineTranslation(); };
  result.onCopy = [this] { copy(); };
  result.onSendToAi = [this] { start(sendToAi(), "send to AI"); };
  resultPane_ = new TranslationResultPane(std::move(result));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(8);
  row->addWidget(picture_.pane(), 46);
  row->addWidget(resultPane_, 54);

  longTextPromptTimer_.setSingleShot(true);
  connect(&longTextPromptTimer_, &QTimer::timeout, this, [this] { start(offerRegularModelForLongText(), "long-text prompt"); });
  connect(&controller_, &TranslationController::stateChanged, this, &TranslationWindowPage::onStateChanged);
  if (d_.standalone) startStandalone(std::move(*d_.standalone));
  build();
  start(refreshOcrModelPicker(), "OCR model cards");
  start(refreshCloudModelPicker(), "cloud model rows");
}

void TranslationWindowPage::startStandalone(TranslationStandaloneWindow standalone) {
  standaloneMessages_.add(kOcrStatus, [this](OcrStatusChange) -> QCoro::Task<void> {
    start(refreshOcrModelPicker(), "OCR model cards");
    co_return;
  });
  standaloneMessages_.add(kTranslationStatus, [this](TranslationStatusChange change) -> QCoro::Task<void> {
    applyTranslationStatusUpdate(controller_, translationStatusUpdateOf(change));
    co_return;
  });
  ToolWindowHostCallbacks callbacks;
  callbacks.onTransfer = [this](ToolTransfer transfer) { controller_.acceptTransfer(transfer); };
  callbacks.onMessage = [this](const ToolWindowMessage& message) {
    start([](const MessageRegistry& messages, ToolWindowMessage call) -> QCoro::Task<void> {
      MessageContext context;
      context.method = call.method;
      context.payload = call.payload;
      co_await messages.dispatch(std::move(context));
    }(standaloneMessages_, message), "standalone window message");
  };
  const common::Json payload = standalone.launch.payload;
  standaloneHost_ = std::make_unique<ToolWindowHost>(std::move(standalone.host), std::move(standalone.launch),
                                                     std::move(callbacks));
  ToolWindowHostScope::attach(this, standaloneHost_.get());
  connect(standaloneHost_.get(), &ToolWindowHost::changed, this, [this] { build(); });
  start(standaloneHost_->start(), "standalone window start");
  // The launch payload's transfer, read once after the first frame.
  later([this, payload] {
    if (std::optional<ToolTransfer> transfer = carriedToolTransferFromJson(payload)) controller_.acceptTransfer(*transfer);
  });
}

TranslationWindowPage::~TranslationWindowPage() { *alive_ = false; }

void TranslationWindowPage::start(QCoro::Task<void> task, const char* what) {
  common::runDetached(std::move(task), "translation", QString::fromLatin1(what));
}

void TranslationWindowPage::later(std::function<void()> run) { runAfterFrame(d_.afterFrame, this, alive_, std::move(run)); }

PictureInputLinks TranslationWindowPage::pictureLinks() {
  PictureInputLinks links;
  links.tool = "translation";
  links.clock = d_.clock;
  links.source = [this] {
    const TranslationState& state = controller_.state();
    const bool picture = state.input && state.input->kind != ToolInputKind::text;
    return PictureInputSource{picture ? state.input : std::nullopt, state.originalInput, state.cropRectOnOriginal};
  };
  links.pickImage = d_.pickImage;
  links.takeCrop = [this](const ToolInput& crop, QRectF rect) {
    m_->temporaryInputs.insert(crop.path);
    start(controller_.acceptCroppedInput(crop, rect), "crop translation");
  };
  links.takePicture = [this](const ToolInput& picture) {
    m_->temporaryInputs.insert(picture.path);
    start(controller_.acceptInput(picture), "image translation");
  };
  links.restoreOriginal = [this] { start(controller_.restoreOriginalInput(), "original translation"); };
  // Only an undecodable picture is the user's to know; a file that cannot be written ends quietly.
  links.cropFailed = [this](const QString& error) {
    if (error == kUndecodableOriginal) AppFeedback::showInToolWindow(this, error, AppFeedbackTone::error);
    else common::debugLog("translation", QStringLiteral("crop not written: ") + error);
  };
  links.pictureFailed = [this](const QString& error) {
    if (error == kUndecodablePick) AppFeedback::showInToolWindow(this, error, AppFeedbackTone::error);
    else common::debugLog("translation", QStringLiteral("image not taken: ") + error);
  };
  links.onViewChanged = [this] { build(); };
  return links;
}

// --- State changes and builds ---

void TranslationWindowPage::onStateChanged(const TranslationState& previous, const TranslationState& next) {
  const bool newRequestFailure = hasRequestFailure(next) && !hasRequestFailure(previous);
  const bool newFailure = next.status == TranslationStatus::failed && previous.status != TranslationStatus::failed;
  if (newRequestFailure || newFailure) {
    const std::optional<int> statusCode = newRequestFailure ? next.requestFailureStatusCode : std::nullopt;
    const QString body = newRequestFailure ? next.requestFailureResponseBody.value_or(QString()) : QString();
    // Cleared as soon as it is noticed, so no later build shows it again; after the signal, so
    // every listener sees this state first.
    if (newRequestFailure)
      QTimer::singleShot(0, &controller_, [controller = &controller_] { controller->dismissRequestFailure(); });
    const bool cloud = next.isCloud();
    const QString message = cloud ? TranslationPageTexts::cloudFailureFeedbackMessage(next)
                                  : TranslationPageTexts::requestFailureFeedbackMessage(next, statusCode);
    const QString detail = next.error.value_or(QStringLiteral("供应商拒绝了翻译请求，请检查模型和请求参数"));
    const QString errorCode = next.cloudFailureCode.value_or(QStringLiteral("translation_request_failed"));
    later([this, message, detail, body, errorCode, statusCode, cloud] {
      AppFeedback::showInToolWindow(this, message, AppFeedbackTone::error, std::chrono::seconds(8), QStringLiteral("查看详情"),
             [this, detail, body, errorCode, statusCode, cloud] {
               showAppRequestFailureDialog(
                   this, detail, body,
                   {.errorCode = errorCode,
                    .errorLocation = cloud ? QStringLiteral("translation.cloud.translate") : QStringLiteral("translation.local.translate"),
                    .statusCode = statusCode,
                    .title = QStringLiteral("翻译请求失败")});
             });
    });
  }
  build();
}

void TranslationWindowPage::build() {
  const TranslationState& state = controller_.state();
  adoptStateHistory(state);
  scheduleTranslationRendered(state);
  scheduleProgressiveRecommendation(state);
  scheduleLongTextPrompt(state);
  later([this] { publishActions(); });
  if (m_->historyEnabled && state.status == TranslationStatus::success) {
    const QString key = historySaveKey(state);
    if (key != m_->lastHistorySaveKey) {
      m_->lastHistorySaveKey = key;
      start(saveHistory(), "history save");
    }
  }
  picture_.show(compact());
  resultPane_->setState(state, compact());
  showPickerCards();
  releaseTemporaryInputs();
  emit built();
}

void TranslationWindowPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  build();
}

void TranslationWindowPage::keyPressEvent(QKeyEvent* event) {
  // The editors paste their own text; a picture pasted anywhere else on the page is a new input.
  if (event->matches(QKeySequence::Paste)) {
    const QImage image = QGuiApplication::clipboard()->image();
    if (!image.isNull()) {
      start(picture_.pasteImage(image), "pasted image");
      return;
    }
  }
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (picture_.cropping()) {
    picture_.setCropping(false);
    return;
  }
  if (ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this)) start(host->actions().hide(), "dismiss");
}

// --- Image pane ---

void TranslationWindowPage::dragEnterEvent(QDragEnterEvent* event) {
  if (PictureInput::droppedFile(*event->mimeData())) event->acceptProposedAction();
}

void TranslationWindowPage::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = PictureInput::droppedFile(*event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  start(picture_.takeImageFile(*file), "dropped image");
}

QCoro::Task<void> TranslationWindowPage::requestCapture() {
  ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this);
  if (!host) co_return;
  const auto alive = alive_;
  std::optional<QString> rejected;
  std::optional<QString> failure;
  try {
    QCoro::Task<void> capture = host->actions().capture();
    co_await std::move(capture);
  } catch (const ToolWindowCaptureRejected& e) {
    rejected = e.reason();
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (!*alive) co_return;
  if (rejected) {
    common::debugLog("translation-capture", QStringLiteral("rejected: ") + *rejected);
    AppFeedback::showInToolWindow(this, TranslationPageTexts::captureRejectionMessage(*rejected), AppFeedbackTone::warning);
  } else if (failure) {
    common::debugLog("translation-capture", QStringLiteral("request failed: ") + *failure);
    AppFeedback::showInToolWindow(this, QStringLiteral("截图请求失败"), AppFeedbackTone::error);
  }
}

void TranslationWindowPage::clearRecords() {
  controller_.clearInput();
  picture_.reset();
}

// --- Result actions ---

void TranslationWindowPage::copy() {
  const QString text = controller_.state().editedTranslation;
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  AppFeedback::showInToolWindow(this, QStringLiteral("已复制译文"), AppFeedbackTone::success);
}

QCoro::Task<void> TranslationWindowPage::sendToAi() {
  return ToolWindowHostScope::openTransferFrom(this, controller_.toAiChat());
}

// --- History ---

void TranslationWindowPage::adoptStateHistory(const TranslationState& state) {
  if (!state.history) return;
  // Taken when the state brings a context it did not bring before; a context this page's own saves
  // returned since then stays, so the next save carries the latest revision.
  const QString key = state.history->recordId + QLatin1Char(':') + QString::number(state.history->recordRevision);
  if (key == m_->seenStateHistory) return;
  m_->seenStateHistory = key;
  m_->saver.adopt(*state.history);
  m_->historyEnabled = true;
}

QCoro::Task<void> TranslationWindowPage::toggleHistory() {
  m_->historyEnabled = !m_->historyEnabled;
  publishActions();
  if (m_->historyEnabled && controller_.state().status == TranslationStatus::success) {
    m_->lastHistorySaveKey = historySaveKey(controller_.state());
    co_await saveHistory();
  }
}

QString TranslationWindowPage::historySaveKey(const TranslationState& state) const {
  const std::optional<HistoryToolContext>& context = m_->saver.context();
  return (context ? context->recordId : state.sessionId) + QLatin1Char(':') + QString::number(state.sourceRevision) +
         QLatin1Char(':') + state.editedTranslation;
}

QCoro::Task<void> TranslationWindowPage::saveHistory() {
  const TranslationState state = controller_.state();
  if (!state.input || state.editedTranslation.trimmed().isEmpty() || !d_.send) co_return;
  const QString savedKey = historySaveKey(state);
  const auto alive = alive_;
  QCoro::Task<std::optional<QString>> saving = m_->saver.save(state);
  const std::optional<QString> failure = co_await std::move(saving);
  if (!*alive) co_return;
  releaseTemporaryInputs();
  if (failure) {
    AppFeedback::showInToolWindow(this, QStringLiteral("历史保存失败：") + *failure, AppFeedbackTone::error);
    co_return;
  }
  // The first save names the record: the result it saved keeps counting as saved under that name.
  if (m_->lastHistorySaveKey == savedKey) m_->lastHistorySaveKey = historySaveKey(state);
}

void TranslationWindowPage::releaseTemporaryInputs() {
  // A crop or picked copy stays while the window shows it or keeps it as the original, and while
  // a history save may still be reading it.
  if (m_->temporaryInputs.empty() || !m_->saver.idle()) return;
  const TranslationState& state = controller_.state();
  for (auto it = m_->temporaryInputs.begin(); it != m_->temporaryInputs.end();) {
    const bool inUse = (state.input && state.input->path == *it) || (state.originalInput && state.originalInput->path == *it);
    if (inUse) {
      ++it;
      continue;
    }
    QFile::remove(*it);
    it = m_->temporaryInputs.erase(it);
  }
}

// --- Long-text prompt, recommendation and rendered report ---

void TranslationWindowPage::scheduleLongTextPrompt(const TranslationState& state) {
  const bool slowLongText = state.status == TranslationStatus::translating &&
                            state.selectedModelId == QLatin1String(kLightModelId) &&
                            classifyTranslationWorkload(state.editedSourceText) != TranslationWorkloadClass::shortText;
  if (!slowLongText) {
    longTextPromptTimer_.stop();
    longTextPromptKey_.reset();
    return;
  }
  const QString key = QStringList{state.sessionId, QString::number(state.sourceRevision),
                                  state.sourceLanguageCode.value_or(QString()), state.targetLanguageCode.value_or(QString())}
                          .join(QLatin1Char(':'));
  if (key == longTextPromptKey_) return;
  longTextPromptKey_ = key;
  longTextPromptTimer_.start(d_.longTextPromptDelay);
}

QCoro::Task<void> TranslationWindowPage::offerRegularModelForLongText() {
  const TranslationState state = controller_.state();
  if (longTextPromptOpen_ || state.status != TranslationStatus::translating ||
      state.selectedModelId != QLatin1String(kLightModelId) || !longTextPromptKey_)
    co_return;
  std::optional<QString> candidate;
  for (const char* id : {"translation/hy-mt2-1.8b-q4", "translation/translategemma-4b-q4-k-m"}) {
    const auto entry = state.modelStates.find(QString::fromLatin1(id));
    if (entry != state.modelStates.end() && entry->second.installed) {
      candidate = QString::fromLatin1(id);
      break;
    }
  }
  const auto alive = alive_;
  longTextPromptOpen_ = true;
  struct Closed {
    std::shared_ptr<bool> alive;
    bool& open;
    ~Closed() {
      if (*alive) open = false;
    }
  } closed{alive, longTextPromptOpen_};
  QFuture<bool> asking = showLongTextPrompt(this, candidate.has_value());
  const bool switchModel = co_await asking;
  if (!*alive || !switchModel || !candidate) co_return;
  const TranslationState& now = controller_.state();
  if (now.status != TranslationStatus::translating || now.selectedModelId != QLatin1String(kLightModelId) ||
      now.sessionId != state.sessionId || now.sourceRevision != state.sourceRevision)
    co_return;
  QCoro::Task<void> selecting = controller_.selectModel(*candidate);
  co_await std::move(selecting);
}

void TranslationWindowPage::scheduleProgressiveRecommendation(const TranslationState& state) {
  const QString text = state.progressive.recommendation.value_or(QString()).trimmed();
  if (state.status != TranslationStatus::translating || text.isEmpty()) return;
  const std::optional<QString> requestId = state.progressive.requestId;
  const QString key = requestId.value_or(state.sessionId) + QLatin1Char(':') + QString::number(state.sourceRevision) +
                      QLatin1Char(':') + text;
  if (key == m_->lastRecommendationKey) return;
  m_->lastRecommendationKey = key;
  later([this, requestId, text] {
    const TranslationState& now = controller_.state();
    if (now.status != TranslationStatus::translating || now.progressive.requestId != requestId ||
        now.progressive.recommendation.value_or(QString()).trimmed() != text)
      return;
    AppFeedback::showInToolWindow(this, text, AppFeedbackTone::warning, std::chrono::seconds(3));
  });
}

void TranslationWindowPage::scheduleTranslationRendered(const TranslationState& state) {
  const std::optional<QString> requestId =
      controller_.lastWorkflowRequestId() ? controller_.lastWorkflowRequestId() : state.agentRequestId;
  if (!requestId) return;
  const bool success = state.status == TranslationStatus::success;
  if (success) {
    if (state.machineTranslation.isEmpty() || state.editedTranslation != state.machineTranslation ||
        state.translatedFromRevision != state.sourceRevision)
      return;
  } else if (state.status != TranslationStatus::failed && state.status != TranslationStatus::packageMissing &&
             state.status != TranslationStatus::sourceLanguageRequired) {
    return;
  }
  const QString key = *requestId + QLatin1Char(':') + QString::number(state.sourceRevision) + QLatin1Char(':') +
                      translationStatusName(state.status);
  if (key == m_->lastRenderedReportKey) return;
  m_->lastRenderedReportKey = key;
  const std::optional<QString> agentRequestId = state.agentRequestId;
  const QString id = *requestId;
  later([this, id, success, agentRequestId] {
    if (TranslationGatewayApi* gateway = controller_.gateway())
      start(gateway->translationResultRendered(controller_.lastTranslationTiming(), controller_.parentRequestId(), id, success),
            "rendered report");
    if (agentRequestId && controller_.state().agentRequestId == agentRequestId)
      start(sendAgentTranslationResult(*agentRequestId), "agent result");
  });
}

QCoro::Task<void> TranslationWindowPage::sendAgentTranslationResult(QString agentRequestId) {
  const auto alive = alive_;
  AiAgentVisualTranslationHub* hub = d_.visualTranslation;
  // The send fails with "WINDOW_CLOSED" once the window and its hub are gone.
  const std::optional<common::Lifetime::Guard> hubAlive = hub ? std::optional(hub->guard()) : std::nullopt;
  std::optional<QString> failure;
  if (!d_.send) {
    failure = QStringLiteral("the window has no line to the main window");
  } else {
    try {
      AgentToolWindowResult result{agentRequestId, agentTranslationResultPayload(controller_.state(), agentRequestId)};
      QCoro::Task<NoReply> sending = MessageLine(d_.send, QStringLiteral("translation"))
                                         .send(kAgentTranslationResultMessage, std::move(result), agentRequestId);
      co_await std::move(sending);
    } catch (...) {
      failure = common::exceptionText(std::current_exception());
    }
  }
  if (failure) {
    if (hubAlive && hubAlive->alive()) hub->fail(agentRequestId, *failure);
    common::debugLog("agent-translation", QStringLiteral("result handoff failed: ") + *failure);
    co_return;
  }
  if (*alive) controller_.clearAgentRequestId();
}

// --- Action bar ---

void TranslationWindowPage::publishActions() {
  ToolWindowTabActionScope::publish(
      this, pictureToolActionModel({.historyOn = m_->historyEnabled,
                                    .accent = QColor::fromRgba(chromeOf(this).accent),
                                    .contentId = QStringLiteral("translation-content"),
                                    .clearLabel = QStringLiteral("清空翻译记录"),
                                    .motion = AppIconMotion::pop,
                                    .onHistory = [this] { start(toggleHistory(), "history toggle"); },
                                    .onCapture = [this] { start(requestCapture(), "recapture"); },
                                    .onPickImage = [this] { start(picture_.pickImage(), "pick image"); },
                                    .onClear = [this] { clearRecords(); }}));
}

// --- Model picker ---

std::vector<UnifiedModelCardData> TranslationWindowPage::translationModelCards() const {
  return translationPickerCards(controller_.state(), cloudRows_);
}

void TranslationWindowPage::showPickerCards() {
  if (picker_) picker_->setCards(translationModelCards(), ocrCards_);
}

void TranslationWindowPage::reportModelServiceUnavailable() {
  AppFeedback::showInToolWindow(this, QStringLiteral("模型服务不可用，请重启应用后重试"), AppFeedbackTone::error);
}

QCoro::Task<void> TranslationWindowPage::refreshOcrModelPicker() {
  const auto alive = alive_;
  std::vector<OcrModelStatusEntry> entries;
  OcrGatewayApi* gateway = d_.ocr ? d_.ocr->gateway() : nullptr;
  if (gateway) {
    try {
      QCoro::Task<std::vector<OcrModelStatusEntry>> asking = common::withTimeout(gateway->models(), d_.pickerQueryLimit);
      entries = co_await std::move(asking);
    } catch (...) {
      entries.clear();
    }
  }
  if (!*alive || !d_.ocr) co_return;
  OcrCloudOffer offer;
  try {
    QCoro::Task<std::vector<CloudOcrModelOption>> listing = d_.ocr->availableCloudModels();
    offer.options = co_await std::move(listing);
  } catch (...) {
    offer.options.clear();
  }
  if (!*alive) co_return;  // the keyring read may outlast the page
  if (d_.professionalOcrReadiness) {
    try {
      QCoro::Task<ProfessionalOcrReadiness> reading = d_.professionalOcrReadiness();
      const ProfessionalOcrReadiness professional = co_await std::move(reading);
      offer.professionalReady = professional.ready;
      offer.professionalName = professional.name;
    } catch (...) {
      common::debugLog("translation", QStringLiteral("professional OCR readiness unknown: ") +
                                          common::exceptionText(std::current_exception()));
    }
  }
  if (!*alive) co_return;
  cloudOcr_ = std::move(offer);
  ocrCards_ = buildOcrModelCards(entries, d_.ocr->state(), cloudOcr_);
  showPickerCards();
}

QCoro::Task<void> TranslationWindowPage::refreshCloudModelPicker() {
  TranslationGatewayApi* gateway = controller_.gateway();
  if (!gateway) co_return;
  const auto alive = alive_;
  std::vector<TranslationCloudProviderRow> rows;
  try {
    QCoro::Task<std::vector<TranslationCloudProviderRow>> asking =
        common::withTimeout(gateway->cloudModels(), d_.pickerQueryLimit);
    rows = co_await std::move(asking);
  } catch (...) {
    co_return;  // the rows shown stay
  }
  if (!*alive) co_return;
  cloudRows_ = std::move(rows);
  showPickerCards();
}

QCoro::Task<void> TranslationWindowPage::openModelPicker() {
  start(refreshOcrModelPicker(), "OCR model cards");
  start(refreshCloudModelPicker(), "cloud model rows");
  if (!isVisible()) co_return;
  TranslationGatewayApi* gateway = controller_.gateway();
  const auto translationAction = [this, gateway](QCoro::Task<void> (TranslationGatewayApi::*action)(QString)) -> ModelPickerCallback {
    return [this, gateway, action](QString id) -> QCoro::Task<void> {
      if (gateway) return (gateway->*action)(std::move(id));
      reportModelServiceUnavailable();
      return []() -> QCoro::Task<void> { co_return; }();
    };
  };
  OcrGatewayApi* ocrGateway = d_.ocr ? d_.ocr->gateway() : nullptr;
  const auto ocrAction = [this, ocrGateway](QCoro::Task<void> (OcrGatewayApi::*action)(QString)) -> ModelPickerCallback {
    return [this, ocrGateway, action](QString id) -> QCoro::Task<void> {
      if (ocrGateway) return (ocrGateway->*action)(std::move(id));
      reportModelServiceUnavailable();
      return []() -> QCoro::Task<void> { co_return; }();
    };
  };
  UnifiedModelPickerParams params;
  params.scope = ModelPickerScope::translation;
  params.cards = translationModelCards();
  params.recognitionCards = ocrCards_;
  params.callbacks.onSelect = [this](QString id) { return selectTranslationCard(std::move(id)); };
  params.callbacks.onDownload = [this](QString id) { return downloadTranslationModel(std::move(id)); };
  params.callbacks.onCancel = translationAction(&TranslationGatewayApi::cancelModelDownload);
  params.callbacks.onRetry = translationAction(&TranslationGatewayApi::retryModelDownload);
  params.callbacks.onUninstall = translationAction(&TranslationGatewayApi::uninstallModel);
  params.callbacks.onDetails = [this](QString id) { return inspectTranslationCard(std::move(id)); };
  params.recognitionCallbacks.onSelect = [this](QString id) { return selectOcrCard(std::move(id)); };
  params.recognitionCallbacks.onDownload = ocrAction(&OcrGatewayApi::downloadModel);
  params.recognitionCallbacks.onCancel = ocrAction(&OcrGatewayApi::cancelModelDownload);
  params.recognitionCallbacks.onRetry = ocrAction(&OcrGatewayApi::retryModelDownload);
  params.recognitionCallbacks.onUninstall = ocrAction(&OcrGatewayApi::uninstallModel);
  params.recognitionCallbacks.onDetails = [this](QString id) -> QCoro::Task<void> {
    const auto card = std::find_if(ocrCards_.begin(), ocrCards_.end(), [&id](const UnifiedModelCardData& c) { return c.cardId == id; });
    if (card == ocrCards_.end()) throw std::runtime_error("未知 OCR 模型");
    if (card->details) showModelPickerDetails(this, *card);
    return []() -> QCoro::Task<void> { co_return; }();
  };
  picker_ = showUnifiedModelPicker(this, std::move(params));
}

QCoro::Task<void> TranslationWindowPage::downloadTranslationModel(QString modelId) {
  controller_.markModelDownloadRequested(modelId);
  TranslationGatewayApi* gateway = controller_.gateway();
  if (!gateway) {
    controller_.markModelDownloadFailed(modelId, QStringLiteral("模型服务不可用，请重启应用后重试"));
    co_return;
  }
  const auto alive = alive_;
  bool sent = true;
  try {
    QCoro::Task<void> download = gateway->downloadModel(modelId);
    co_await std::move(download);
  } catch (...) {
    sent = false;
  }
  if (!sent && *alive) controller_.markModelDownloadFailed(modelId, QStringLiteral("下载请求未送达，请重试"));
}

QCoro::Task<void> TranslationWindowPage::selectTranslationCard(QString cardId) {
  std::optional<CloudTranslationSelection> selection = cloudTranslationSelectionForCardId(cardId, cloudRows_);
  if (!selection && cardId == QLatin1String(kSmartCloudTranslationCardId)) {
    selection = smartCloudModelForState(controller_.state(), cloudRows_);
    if (!selection) co_return;
  }
  if (!selection && cardId == QLatin1String(kFastCloudTranslationCardId)) {
    if (!tokenHubRow(cloudRows_)) co_return;
    QCoro::Task<void> choice = controller_.selectCloudModel(QString::fromLatin1(kTokenHubPresetId), QStringLiteral("hy-mt2-lite"),
                                                            QStringLiteral("Hy-MT2 Lite"), TranslationMode::cloudFast);
    co_await std::move(choice);
    co_return;
  }
  if (!selection) {
    QCoro::Task<void> choice = controller_.selectModel(cardId);
    co_await std::move(choice);
    co_return;
  }
  QCoro::Task<void> choice = controller_.selectCloudModel(selection->providerId, selection->modelId, selection->modelName);
  co_await std::move(choice);
}

QCoro::Task<void> TranslationWindowPage::inspectTranslationCard(QString cardId) {
  const std::vector<UnifiedModelCardData> cards = translationModelCards();
  const auto card = std::find_if(cards.begin(), cards.end(), [&cardId](const UnifiedModelCardData& c) { return c.cardId == cardId; });
  if (card != cards.end() && card->details) {
    showModelPickerDetails(this, *card);
    co_return;
  }
  if (const auto spec = TranslationModelCatalog::specForModelId(cardId)) {
    QFuture<std::optional<bool>> closing = showTranslationCapabilitiesDialog(this, *spec);
    co_await closing;
  }
}

QCoro::Task<void> TranslationWindowPage::selectOcrCard(QString cardId) {
  const auto card = std::find_if(ocrCards_.begin(), ocrCards_.end(), [&cardId](const UnifiedModelCardData& c) { return c.cardId == cardId; });
  if (card == ocrCards_.end() || !d_.ocr) throw std::runtime_error("未知 OCR 模型");
  OcrController& ocr = *d_.ocr;
  if (card->cloud) {
    QCoro::Task<void> choice = selectCloudOcrCard(ocr, cardId, cloudOcr_.options, false);
    co_await std::move(choice);
    co_return;
  }
  if (!card->selectionKey) throw std::runtime_error("未知 OCR 模型");
  const QString selection = *card->selectionKey;
  ocr.selectModel(selection);
  const auto alive = alive_;
  if (OcrGatewayApi* gateway = ocr.gateway()) {
    QCoro::Task<void> stored = gateway->selectModel(selection);
    co_await std::move(stored);
  }
  if (!*alive) co_return;
  co_await refreshOcrModelPicker();
}

}  // namespace app
