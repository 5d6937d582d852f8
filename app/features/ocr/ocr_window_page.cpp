#include "app/features/ocr/ocr_window_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/foundation/messaging/message_line.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/shared/widgets/model_picker/model_picker_details_dialog.h"
#include "app/shared/widgets/model_picker/unified_model_picker.h"
#include "app/shared/picture_input/picture_pane.h"
#include "app/shared/picture_input/picture_tool_actions.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_session_codec.h"
#include "app/features/ocr/ocr_result_pane.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/after_frame.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/view_environment.h"
#include "common/detached_task.h"
#include "common/exception_text.h"
#include "common/log.h"

namespace app {

using common::Json;

OcrWindowPage::OcrWindowPage(OcrWindowPageDependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)), controller_(*d_.controller), picture_(pictureLinks()) {
  setFocusPolicy(Qt::StrongFocus);
  OcrResultPaneCallbacks result;
  result.onOpenModelPicker = [this] { start(openModelPicker(), "model picker"); };
  result.onLanguage = [this](QString label) { controller_.selectLanguage(std::move(label)); };
  result.onTextEdited = [this](QString text) { controller_.editText(std::move(text)); };
  result.onRecognize = [this] { start(recognize(), "recognize"); };
  result.onCopy = [this] { copy(); };
  result.onTranslate = [this] { start(translate(), "translate"); };
  result.onChat = [this] { start(chat(), "chat"); };
  resultPane_ = new OcrResultPane(std::move(result));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 6, 10, 10);
  row->setSpacing(10);
  row->addWidget(picture_.pane(), 46);
  row->addWidget(resultPane_, 54);
  connect(&controller_, &OcrController::stateChanged, this, &OcrWindowPage::onStateChanged);
  build();
  start(refreshModelPicker(), "model cards");
}

OcrWindowPage::~OcrWindowPage() { *alive_ = false; }

void OcrWindowPage::start(QCoro::Task<void> task, const char* what) {
  common::runDetached(std::move(task), "ocr", QString::fromLatin1(what));
}

void OcrWindowPage::later(std::function<void()> run) { runAfterFrame(d_.afterFrame, this, alive_, std::move(run)); }

PictureInputLinks OcrWindowPage::pictureLinks() {
  PictureInputLinks links;
  links.tool = "ocr";
  links.clock = d_.clock;
  links.source = [this] {
    const OcrState& state = controller_.state();
    return PictureInputSource{state.input, state.originalInput, state.cropRectOnOriginal};
  };
  links.pickImage = d_.pickImage;
  links.takeCrop = [this](const ToolInput& crop, QRectF rect) {
    start(controller_.acceptCroppedInput(crop, rect), "crop recognition");
  };
  links.takePicture = [this](const ToolInput& picture) { start(controller_.acceptInput(picture), "upload recognition"); };
  links.restoreOriginal = [this] { start(controller_.restoreOriginalInput(), "original recognition"); };
  links.cropFailed = [this](const QString& error) { AppFeedback::showInToolWindow(this, error, AppFeedbackTone::error); };
  links.pictureFailed = links.cropFailed;
  links.onViewChanged = [this] { build(); };
  return links;
}

// --- State changes and builds ---

void OcrWindowPage::onStateChanged(const OcrState& previous, const OcrState& next) {
  if (!next.requestFailure && next.status == OcrStatus::failed && previous.status != OcrStatus::failed) {
    const QString message = next.error.value_or(QStringLiteral("OCR 识别失败"));
    later([this, message] {
      AppFeedback::showInToolWindow(this, QStringLiteral("识别未完成，可查看错误详情"), AppFeedbackTone::error, std::chrono::seconds(8),
             QStringLiteral("查看详情"), [this, message] {
               showAppRequestFailureDialog(this, message, QString(),
                                           {.errorCode = QStringLiteral("ocr_recognize_failed"),
                                            .errorLocation = QStringLiteral("ocr.recognize"),
                                            .title = QStringLiteral("OCR 识别失败")});
             });
    });
  }
  if (next.requestFailure && !previous.requestFailure && next.requestFailure->hasProviderResponse() && isVisible()) {
    const ai::AiGatewayFailure failure = *next.requestFailure;
    const std::optional<QString>& providerBody = failure.providerResponseBody();
    const QString body = providerBody && !providerBody->trimmed().isEmpty() ? *providerBody
                                                                            : QStringLiteral("供应商未返回响应正文");
    QTimer::singleShot(0, &controller_, [controller = &controller_] { controller->dismissRequestFailure(); });
    later([this, failure, body] {
      showAppRequestFailureDialog(this, failure.message(), body,
                                  {.errorCode = ai::aiFailureCodeName(failure.code()),
                                   .errorLocation = QStringLiteral("ocr.cloud.recognize"),
                                   .statusCode = failure.statusCode(),
                                   .title = QStringLiteral("OCR 识别失败")});
    });
  }
  // A new original (picked image, transfer, clear) starts from a plain view, which builds.
  if (!sameToolInput(previous.originalInput, next.originalInput)) picture_.reset();
  else build();
}

void OcrWindowPage::build() {
  const OcrState& state = controller_.state();
  if (state.status == OcrStatus::modelMissing && lastStatus_ != OcrStatus::modelMissing)
    later([this] {
      // The model settings page is not built yet: the tab's own picker installs models.
      AppFeedback::showInToolWindow(this, QStringLiteral("当前 OCR 模型未安装，请在模型选择中下载。"), AppFeedbackTone::warning, std::nullopt,
             QStringLiteral("选择模型"), [this] { start(openModelPicker(), "model picker"); });
    });
  lastStatus_ = state.status;
  syncModelCards(true);
  const std::optional<QString> historyKey =
      state.history ? std::optional(state.history->recordId + QLatin1Char(':') + QString::number(state.history->recordRevision))
                    : std::nullopt;
  if (state.history && (!seenHistory_ || historyKey != seenHistoryId_)) {
    historyContext_ = state.history;
    historyEnabled_ = true;
  }
  if (state.history) {
    seenHistory_ = true;
    seenHistoryId_ = historyKey;
  }
  reportDockRendering(state);
  later([this] { publishActions(); });
  if (historyEnabled_ && state.status == OcrStatus::success) {
    const QString key = historySaveKey(state);
    if (key != lastHistorySaveKey_) {
      lastHistorySaveKey_ = key;
      start(saveHistory(), "history save");
    }
  }
  picture_.show(compact());
  resultPane_->setState(state, compact());
  emit built();
}

void OcrWindowPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  build();
}

void OcrWindowPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (picture_.cropping()) {
    picture_.leaveCropMode();
    return;
  }
  if (ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this)) start(host->actions().hide(), "dismiss");
}

void OcrWindowPage::clear() {
  controller_.clearInput();
  picture_.reset();
}

// --- Result pane ---

QCoro::Task<void> OcrWindowPage::recognize() {
  if (!controller_.state().manuallyEdited) {
    QCoro::Task<void> recognition = controller_.recognize();
    co_await std::move(recognition);
    co_return;
  }
  const auto alive = alive_;
  QFuture<bool> asking = showAppConfirmDialog(this, QStringLiteral("覆盖"), QStringLiteral("重新识别会替换当前已手动校正的文字。"),
                                              QStringLiteral("覆盖手工修订？"));
  const bool confirmed = co_await asking;
  if (!*alive || !confirmed) co_return;
  QCoro::Task<void> recognition = controller_.recognize(true);
  co_await std::move(recognition);
}

void OcrWindowPage::copy() {
  const QString text = controller_.state().editedText;
  if (text.isEmpty()) return;
  QGuiApplication::clipboard()->setText(text);
  AppFeedback::showInToolWindow(this, QStringLiteral("已复制识别文本"), AppFeedbackTone::success);
}

QCoro::Task<void> OcrWindowPage::translate() {
  // The dock translation timing lives in the main window; this window names the request itself.
  const QString requestId = QStringLiteral("ocr-translation-") + QString::number(d_.clock->wallMicros());
  return ToolWindowHostScope::openTransferFrom(this, controller_.toTranslation(requestId));
}

QCoro::Task<void> OcrWindowPage::chat() { return ToolWindowHostScope::openTransferFrom(this, controller_.toAiChat()); }

// --- History ---

QCoro::Task<void> OcrWindowPage::toggleHistory() {
  historyEnabled_ = !historyEnabled_;
  publishActions();
  if (historyEnabled_ && controller_.state().status == OcrStatus::success) {
    lastHistorySaveKey_ = historySaveKey(controller_.state());
    co_await saveHistory();
  }
}

QString OcrWindowPage::historySaveKey(const OcrState& state) const {
  return (historyContext_ ? historyContext_->recordId : state.sessionId) + QLatin1Char(':') +
         QString::number(state.requestRevision) + QLatin1Char(':') + state.editedText;
}

QCoro::Task<void> OcrWindowPage::saveHistory() {
  const OcrState state = controller_.state();
  const QString savedKey = historySaveKey(state);
  if (!state.input || state.editedText.trimmed().isEmpty() || !d_.send) co_return;
  HistorySaveRequest request{.kind = HistoryRecordKind::ocr,
                             .title = QStringLiteral("OCR 识别记录"),
                             .input = NullableMember<ToolInput>::of(state.input),
                             .ocrStatus = QStringLiteral("success"),
                             .ocrText = state.recognizedText,
                             .correctedOcrText = state.editedText,
                             .moduleState = exportOcrSession(controller_),
                             .history = historyContext_};
  const auto alive = alive_;
  HistorySaveClient client(d_.send, *d_.clock);
  std::optional<HistoryToolContext> saved;
  std::optional<QString> failure;
  try {
    QCoro::Task<std::optional<HistoryToolContext>> saving = client.save(std::move(request));
    saved = co_await std::move(saving);
  } catch (...) {
    failure = common::exceptionText(std::current_exception());
  }
  if (!*alive) co_return;
  if (failure) {
    AppFeedback::showInToolWindow(this, QStringLiteral("历史保存失败：") + *failure, AppFeedbackTone::error);
    co_return;
  }
  if (!saved) co_return;
  historyContext_ = saved;
  // The first save names the record: the state it saved keeps counting as saved under that name.
  if (lastHistorySaveKey_ == savedKey) lastHistorySaveKey_ = historySaveKey(state);
}

// --- Action bar ---

void OcrWindowPage::publishActions() {
  ToolWindowTabActionScope::publish(
      this, pictureToolActionModel({.historyOn = historyEnabled_,
                                    .accent = QColor::fromRgba(chromeOf(this).accent),
                                    .contentId = QStringLiteral("ocr-content"),
                                    .clearLabel = QStringLiteral("清空 OCR 记录"),
                                    .onHistory = [this] { start(toggleHistory(), "history toggle"); },
                                    .onCapture =
                                        [this] {
                                          if (ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this))
                                            start(host->actions().capture(), "recapture");
                                        },
                                    .onPickImage = [this] { start(picture_.pickImage(), "pick image"); },
                                    .onClear = [this] { clear(); }}));
}

// --- Dock rendering report ---

void OcrWindowPage::reportDockRendering(const OcrState& state) {
  const std::optional<QString>& id = state.completedRequestId;
  if (!id || !id->startsWith(QLatin1String("dock-ocr-")) || !isFinalOcrStatus(state.status) || id == lastDiagnosticRequestId_)
    return;
  lastDiagnosticRequestId_ = id;
  const QString requestId = *id;
  const bool success = state.status == OcrStatus::success;
  later([this, requestId, success] {
    if (isVisible()) start(sendDockReport(requestId, success), "dock report");
  });
}

QCoro::Task<void> OcrWindowPage::sendDockReport(QString requestId, bool success) {
  if (!d_.send) co_return;
  // The tab may close while the main window answers: its line there is taken now.
  const MessageLine toMain(d_.send, QStringLiteral("ocr"));
  common::debugLog("ocr-dock", QStringLiteral("frame requestId=") + requestId);
  QCoro::Task<DockOcrRenderedReply> call =
      toMain.send(kOcrResultRenderedMessage, DockOcrRenderedReport{requestId, success, std::nullopt}, requestId);
  const DockOcrRenderedReply reply = co_await std::move(call);
  common::debugLog("ocr-dock", QStringLiteral("rendered response requestId=%1 response=%2")
                                   .arg(requestId, QString::fromStdString(
                                                       common::writeJson(kOcrResultRenderedMessage.reply.encode(reply)))));
  QCoro::Task<NoReply> note = toMain.send(kOcrDiagnosticRecordWrittenMessage, DockOcrRecordWritten{requestId}, requestId);
  co_await std::move(note);
}

// --- Model picker ---

QCoro::Task<void> OcrWindowPage::refreshModelPicker() {
  const auto alive = alive_;
  std::vector<OcrModelStatusEntry> entries;
  if (OcrGatewayApi* gateway = controller_.gateway()) {
    try {
      entries = co_await gateway->models();
    } catch (...) {
      entries.clear();
    }
  }
  if (!*alive) co_return;
  publishCards(entries);
  co_await refreshCloudCards(std::move(entries));
}

QCoro::Task<void> OcrWindowPage::refreshCloudCards(std::vector<OcrModelStatusEntry> entries) {
  const auto alive = alive_;
  std::vector<CloudOcrModelOption> options;
  try {
    options = co_await controller_.availableCloudModels();
  } catch (...) {
    options.clear();
  }
  if (!*alive) co_return;  // the keyring read may outlast the page
  ProfessionalOcrReadiness professional;
  if (d_.professionalOcrReadiness) {
    try {
      professional = co_await d_.professionalOcrReadiness();
    } catch (...) {
      professional = {};  // a catalog or credential failure hides the service
      common::debugLog("ocr", QStringLiteral("professional OCR readiness unknown: ") +
                                  common::exceptionText(std::current_exception()));
    }
  }
  if (!*alive) co_return;
  cloudOffer_ = {std::move(options), professional.ready, professional.name};
  publishCards(entries);
}

void OcrWindowPage::publishCards(const std::vector<OcrModelStatusEntry>& entries) {
  modelEntries_ = entries;
  modelCards_ = buildOcrModelCards(entries, controller_.state(), cloudOffer_);
  if (picker_) picker_->setCards(modelCards_);
}

void OcrWindowPage::syncModelCards(bool defer) {
  if (modelCards_.empty()) return;
  std::optional<std::vector<UnifiedModelCardData>> next = syncOcrModelCards(modelCards_, controller_.state());
  if (!next) return;
  if (defer) {
    if (cardSyncScheduled_) return;
    cardSyncScheduled_ = true;
    later([this] {
      cardSyncScheduled_ = false;
      syncModelCards(false);
    });
    return;
  }
  modelCards_ = std::move(*next);
  if (picker_) picker_->setCards(modelCards_);
}

QCoro::Task<void> OcrWindowPage::openModelPicker() {
  const auto alive = alive_;
  co_await refreshModelPicker();
  if (!*alive || !isVisible()) co_return;
  OcrGatewayApi* gateway = controller_.gateway();
  const auto modelAction = [this, gateway](QCoro::Task<void> (OcrGatewayApi::*action)(QString)) -> ModelPickerCallback {
    return [this, gateway, action](QString id) -> QCoro::Task<void> {
      if (!gateway) {
        AppFeedback::showInToolWindow(this, QStringLiteral("模型服务不可用，请重启应用后重试"), AppFeedbackTone::error);
        return []() -> QCoro::Task<void> { co_return; }();
      }
      return (gateway->*action)(std::move(id));
    };
  };
  UnifiedModelPickerParams params;
  params.scope = ModelPickerScope::ocr;
  params.cards = modelCards_;
  params.callbacks.onSelect = [this](QString id) { return chooseCard(std::move(id)); };
  params.callbacks.onDownload = modelAction(&OcrGatewayApi::downloadModel);
  params.callbacks.onRetry = modelAction(&OcrGatewayApi::retryModelDownload);
  params.callbacks.onCancel = modelAction(&OcrGatewayApi::cancelModelDownload);
  params.callbacks.onUninstall = modelAction(&OcrGatewayApi::uninstallModel);
  params.callbacks.onDetails = [this](QString id) -> QCoro::Task<void> {
    for (const UnifiedModelCardData& card : modelCards_)
      if (card.cardId == id) showModelPickerDetails(this, card);
    return []() -> QCoro::Task<void> { co_return; }();
  };
  picker_ = showUnifiedModelPicker(this, std::move(params));
}

QCoro::Task<void> OcrWindowPage::chooseCard(QString cardId) {
  const auto card = std::find_if(modelCards_.begin(), modelCards_.end(),
                                 [&cardId](const UnifiedModelCardData& c) { return c.cardId == cardId; });
  if (card == modelCards_.end()) throw std::runtime_error("未知模型");
  if (card->cloud) {
    QCoro::Task<void> choice = selectCloudOcrCard(controller_, cardId, cloudOffer_.options, true);
    co_await std::move(choice);
    co_return;
  }
  if (!card->selectionKey) throw std::runtime_error("未知 OCR 模型");
  const QString selection = *card->selectionKey;
  const auto alive = alive_;
  QCoro::Task<void> choice = controller_.selectModelAndRecognize(selection);
  co_await std::move(choice);
  if (!*alive) co_return;
  OcrGatewayApi* gateway = controller_.gateway();
  if (!gateway) co_return;
  QCoro::Task<void> stored = gateway->selectModel(selection);
  co_await std::move(stored);
}

}  // namespace app
