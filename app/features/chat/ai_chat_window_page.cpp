#include "app/features/chat/ai_chat_window_page.h"

#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/image_file_job.h"
#include "app/core/chat/session/ai_chat_context.h"
#include "app/core/chat/session/ai_chat_controller.h"
#include "app/core/ai/gateway/ai_text_attachment.h"
#include "app/core/chat/reply/ai_reply_image_actions.h"
#include "app/core/chat/reply/draft_image_crop.h"
#include "app/core/agent/visual/ai_agent_visual_hubs.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/chat/ai_agent_approval_host.h"
#include "app/features/chat/ai_capability_prompt_dock.h"
#include "app/features/chat/ai_composer.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_image_crop_dialog.h"
#include "app/features/chat/ai_image_preview_dialog.h"
#include "app/features/chat/ai_message_list.h"
#include "app/features/chat/ai_text_attachment_preview.h"
#include "app/features/chat/ai_workspace_frame.h"
#include "app/features/chat/chat_controls.h"
#include "app/features/chat/turn_budget.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"
#include "app/shared/widgets/tool_window/tool_window_host_scope.h"
#include "app/shared/widgets/view_environment.h"
#include "common/detached_task.h"
#include "common/exception_text.h"
#include "common/log.h"

// Coroutines here name every task before awaiting it and check that the page is still there
// after each wait.
namespace app {
namespace {

// About a frame.
constexpr std::chrono::milliseconds kFailureDialogDelay{16};
// After the reply fonts (the message list's, at 200 ms), before a first reply is likely to fail.
constexpr std::chrono::milliseconds kDialogFontLoadDelay{400};

constexpr auto kLogArea = "ai-chat";

// Between two fonts of the failure dialog's loading.
constexpr std::chrono::milliseconds kFontPieceGap{16};

// The failure dialog's fonts from `from` on, each in a turn of its own that no reply draws in:
// a font's first use takes about a frame.
void loadDialogFonts(QWidget* page, int from) {
  TurnBudget::runAlone(page, [page, from] {
    if (preloadRequestFailureDialogFont(*page, from))
      QTimer::singleShot(kFontPieceGap, page, [page, from] { loadDialogFonts(page, from + 1); });
  });
}

platform::FileDialogRequest imageRequest() {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("图片"), {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp")}}};
  return request;
}

platform::FileDialogRequest textFileRequest() {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("文本和代码文件"), ai::AiTextAttachment::extensions()}};
  return request;
}

qint64 nowMicros(const common::Clock& clock) { return clock.wallMicros(); }

}  // namespace

AiChatWindowPage::AiChatWindowPage(AiChatWindowPageDependencies dependencies, QWidget* parent)
    : QWidget(parent),
      d_(std::move(dependencies)),
      controller_(*d_.controller),
      replyImages_(d_.replyImages ? d_.replyImages : std::make_shared<const AiReplyImageActions>()) {
  setObjectName(QStringLiteral("ai-chat-window-page"));
  setFocusPolicy(Qt::StrongFocus);
  draft_ = new AiDraftField(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  buildWorkspace();
  approvalHost_ = new AiAgentApprovalHost(this, d_.approvals);
  connect(draft_, &QPlainTextEdit::textChanged, this, &AiChatWindowPage::onDraftChanged);
  connect(&controller_, &AiChatController::stateChanged, this, &AiChatWindowPage::onStateChanged);
  connect(&controller_, &AiChatController::transferAccepted, this, &AiChatWindowPage::focusDraftWhenShown);
  syncDraft(controller_.state().draft);
  hadFailure_ = controller_.state().requestFailure.has_value();
  rebuild();

  // A while after the page is shown, while nothing waits, the fonts of the failure dialog are
  // loaded, so that the first failure's dialog does not load them in the frame it appears in.
  QTimer::singleShot(kDialogFontLoadDelay, this, [this] { loadDialogFonts(this, 0); });

  // After the first frame: the transfer of the launch payload ("transfer", or the payload itself).
  QTimer::singleShot(0, this, [this] {
    const common::Json& payload = d_.launchPayload;
    const auto entry = payload.is_object() ? payload.find("transfer") : payload.end();
    const common::Json& candidate = entry != payload.end() ? *entry : payload;
    std::optional<ToolTransfer> transfer;
    try {
      transfer = toolTransferFromJson(candidate);
    } catch (const std::exception& e) {
      common::debugLog(kLogArea, QStringLiteral("launch transfer ignored: ") + QString::fromUtf8(e.what()));
    }
    if (transfer) acceptTransfer(*transfer);
  });
}

void AiChatWindowPage::buildWorkspace() {
  AiWorkspaceFrame::Actions actions;
  actions.onOpenRail = [this] { openRail(); };
  actions.onCloseRail = [this] { closeRail(); };
  actions.onToggleTaskDock = [this] { toggleTaskDock(); };
  actions.rail.onRename = [this](const ChatConversation& conversation) { rename(conversation); };
  actions.rail.onDelete = [this](const ChatConversation& conversation) { deleteConversation(conversation); };
  actions.messages.files = &files_;
  actions.messages.onEdit = [this](const ChatMessage& message) { editMessage(message); };
  actions.messages.onPopupEdit = [this](const ChatMessage& message) {
    common::runDetached(editReplyMessage(message), kLogArea, QStringLiteral("reply edit"));
  };
  actions.messages.onToggleReasoning = [this](const QString& id) { toggleReasoning(id); };
  actions.messages.onOpenCapabilities = [this] { openCapabilities(); };
  actions.messages.onResend = [this](const QString& id) { controller_.retry(id); };
  actions.messages.historyPresenter = d_.historyPresenter;
  actions.messages.onPreview = [this](const std::vector<ToolInput>& images, int index) {
    common::runDetached(showImageAttachmentPreview(this, images, index), kLogArea, QStringLiteral("image preview"));
  };
  if (frame_) {
    draft_->setParent(this);  // the field and its text outlive the old workspace
    draft_->hide();
    // Later: the look change that led here is still being sent through the old widgets.
    frame_->hide();
    layout()->removeWidget(frame_);
    frame_->deleteLater();
  }
  builtLook_ = lookKey();
  frame_ = new AiWorkspaceFrame(controller_, draft_, std::move(actions), this);
  layout()->addWidget(frame_);
  connect(frame_, &AiWorkspaceFrame::layoutChanged, this, [this] { rebuild(); });
  AiDraftAttachmentActions attachments;
  attachments.onRemove = [this](const ToolInput& input) { removeAttachment(input); };
  attachments.onCrop = [this](const ToolInput& input) {
    common::runDetached(cropAttachment(input), kLogArea, QStringLiteral("attachment crop"));
  };
  attachments.onPreview = [this](const ToolInput& input) {
    common::runDetached(previewAttachment(input), kLogArea, QStringLiteral("attachment preview"));
  };
  frame_->pane()->composer()->setAttachmentActions(std::move(attachments));
  AiComposerActions composer;
  composer.add.onRequestCapture = [this] { requestCapture(false); };
  composer.add.onPickImage = [this] { pickImageForAttachment(); };
  composer.add.onPickFile = [this] { pickFile(); };
  composer.add.onOpenCapabilities = [this] { openCapabilities(); };
  composer.onDropAttachment = [this](const ToolInput& input) { controller_.addAttachment(input); };
  frame_->pane()->composer()->setComposerActions(std::move(composer));
}

QString AiChatWindowPage::lookKey() const {
  const AppColorsScheme& colors = colorsOf(this);
  return QString::number(colors.bg.page) + u':' + QString::number(colors.text.primary) + u':' +
         QString::number(colors.brand.primary);
}

bool AiChatWindowPage::event(QEvent* event) {
  const bool result = QWidget::event(event);
  if ((event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange) && frame_ &&
      lookKey() != builtLook_) {
    buildWorkspace();
    rebuild();
  }
  return result;
}

AiChatWindowPage::~AiChatWindowPage() = default;

// --- State and draft ----------------------------------------------------------------------------

void AiChatWindowPage::onStateChanged() {
  const AiChatState& state = controller_.state();
  syncDraft(state.draft);
  rebuild();
  QTimer::singleShot(0, this, [this] { frame_->pane()->messageList()->scrollToLatest(); });
  const bool hasFailure = state.requestFailure.has_value();
  if (hasFailure && !hadFailure_) showFailure(state);
  hadFailure_ = controller_.state().requestFailure.has_value();
}

void AiChatWindowPage::syncDraft(const QString& draft) {
  if (draft_->toPlainText() == draft) return;
  syncingDraft_ = true;
  draft_->setPlainText(draft);
  QTextCursor cursor = draft_->textCursor();
  cursor.movePosition(QTextCursor::End);
  draft_->setTextCursor(cursor);
  syncingDraft_ = false;
}

void AiChatWindowPage::onDraftChanged() {
  if (syncingDraft_) return;
  const QString text = draft_->toPlainText();
  if (text != controller_.state().draft) controller_.editDraft(text);
}

void AiChatWindowPage::rebuild() {
  frame_->setState(controller_.state(), {.railOverlayOpen = railOverlayOpen_,
                                         .railCollapsed = railCollapsed_,
                                         .taskDockCollapsed = taskDockCollapsed_,
                                         .expandedReasoning = expandedReasoning_});
  syncCapabilityDock();
  publishActions();
}

AiCapabilityPromptDock* AiChatWindowPage::capabilityDock() const { return capabilityDock_; }

void AiChatWindowPage::syncCapabilityDock() {
  if (!capabilityDockOpen_) {
    if (capabilityDock_) capabilityDock_->deleteLater();
    return;
  }
  QWidget* pane = frame_->pane();
  if (capabilityDock_ && capabilityDock_->parentWidget() == pane) {
    capabilityDock_->followState();
    return;
  }
  if (capabilityDock_) capabilityDock_->deleteLater();
  capabilityDock_ = new AiCapabilityPromptDock(
      controller_,
      [this] {
        capabilityDockOpen_ = false;
        rebuild();
      },
      [this](const QString& text) { applyScenario(text); }, pane);
  capabilityDock_->show();
}

void AiChatWindowPage::applyScenario(const QString& text) {
  controller_.editDraft(text);
  capabilityDockOpen_ = false;
  rebuild();
  // After the dock has gone, the draft takes the keyboard.
  QTimer::singleShot(0, this, [this] {
    if (draft_ && draft_->isVisible()) draft_->setFocus(Qt::OtherFocusReason);
  });
}

void AiChatWindowPage::focusDraftWhenShown() {
  draftFocusPending_ = true;
  // After the frame: the transfer's rebuild may still move the field.
  QTimer::singleShot(0, this, [this] { takePendingDraftFocus(); });
}

void AiChatWindowPage::takePendingDraftFocus() {
  if (!draftFocusPending_ || !draft_->isVisible()) return;
  draftFocusPending_ = false;
  draft_->setFocus(Qt::OtherFocusReason);
}

void AiChatWindowPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (draftFocusPending_) QTimer::singleShot(0, this, [this] { takePendingDraftFocus(); });
}

void AiChatWindowPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  publishActions();
}

// --- Failure dialog -----------------------------------------------------------------------------

QString AiChatWindowPage::failureDiagnostics(const AiChatState& state, const ai::AiGatewayFailure& failure,
                                             const common::Clock& clock) {
  QStringList lines;
  lines << QStringLiteral("发生时间：") + ChatDateTime::now(clock).toText().replace(u'T', u' ');
  const ConfiguredAiProvider* provider = state.activeProvider();
  const ConfiguredAiModel* model = state.activeModel();
  lines << QStringLiteral("供应商：") + (provider ? provider->name : QStringLiteral("未选择"));
  lines << QStringLiteral("模型：") + (model ? model->id : QStringLiteral("未选择"));
  lines << QStringLiteral("模式：") + chatEnumName(state.mode);
  lines << QStringLiteral("错误类型：") + failure.category().value_or(ai::aiFailureCodeName(failure.code()));
  if (failure.requestId()) lines << QStringLiteral("请求 ID：") + *failure.requestId();
  lines << QStringLiteral("处理建议：") + (failure.retryable() ? QStringLiteral("可稍后重试。Work 中请先核对已完成步骤，避免重复执行。")
                                                          : QStringLiteral("请先按上述说明调整配置或输入，再重新发送。"));
  return lines.join(u'\n');
}

void AiChatWindowPage::showFailure(const AiChatState& state) {
  const ai::AiGatewayFailure failure = *state.requestFailure;
  const QString responseBody = failure.providerResponseBody().value_or(QString()).trimmed().isEmpty()
                                   ? QStringLiteral("未收到供应商响应正文；请根据中文说明检查本地配置或网络。")
                                   : *failure.providerResponseBody();
  AppRequestFailureOptions options;
  options.statusCode = failure.statusCode();
  options.errorCode = ai::aiFailureCodeName(failure.code());
  options.errorLocation = QStringLiteral("ai_chat.") + chatEnumName(state.mode);
  options.diagnosticContext = failureDiagnostics(state, failure, *d_.clock);
  // Nothing set up: the way to the settings, not a report, is what helps.
  if (failure.code() == ai::AiFailureCode::configurationMissing && d_.openAiSettings)
    options.remedy = FailureRemedy{QStringLiteral("打开 AI 设置"), d_.openAiSettings};
  // Cleared at once, so that the next failure opens a dialog of its own. Opened a frame later: the
  // failed reply is drawn in one turn of the loop and the dialog over it built in another, which
  // no reply draws in.
  controller_.dismissRequestFailure();
  QTimer::singleShot(kFailureDialogDelay, this, [this, message = failure.message(), responseBody, options] {
    // Built in one such turn and shown, with its first paint, in another.
    TurnBudget::runAlone(this, [this, message, responseBody, options] {
      QPointer<AppDialog> dialog = buildAppRequestFailureDialog(this, message, responseBody, options);
      TurnBudget::runAlone(this, [this, dialog] {
        if (dialog) showAppDialog<bool>(this, dialog);
      });
    });
  });
}

// --- Escape and the action bar ------------------------------------------------------------------

void AiChatWindowPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || controller_.state().sending) {
    event->ignore();
    return;
  }
  if (railOverlayOpen_) {
    setRailOverlayOpen(false);
  } else if (capabilityDockOpen_) {
    capabilityDockOpen_ = false;
    rebuild();
  } else if (ToolWindowActions* actions = windowActions(); actions && !actions->pinned()) {
    actions->hide();  // detached
  }
  event->accept();
}

ToolWindowActions* AiChatWindowPage::windowActions() const {
  ToolWindowHostScope* host = ToolWindowHostScope::maybeOf(this);
  return host ? &host->actions() : nullptr;
}

void AiChatWindowPage::toggleRailButton() {
  if (frame_->wide()) {
    railCollapsed_ = !railCollapsed_;
    rebuild();
  } else {
    setRailOverlayOpen(!railOverlayOpen_);
  }
}

void AiChatWindowPage::setRailOverlayOpen(bool open) {
  railOverlayOpen_ = open;
  rebuild();
}

void AiChatWindowPage::openCapabilities() {
  capabilityDockOpen_ = true;
  rebuild();
}

void AiChatWindowPage::toggleTaskDock() {
  taskDockCollapsed_ = !taskDockCollapsed_;
  rebuild();
}

void AiChatWindowPage::toggleReasoning(const QString& messageId) {
  if (!expandedReasoning_.remove(messageId)) expandedReasoning_.insert(messageId);
  rebuild();
}

void AiChatWindowPage::publishActions() {
  if (publishQueued_ || !windowActions()) return;
  publishQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    publishQueued_ = false;
    const bool wide = frame_->wide();
    const bool railHidden = wide ? railCollapsed_ : !railOverlayOpen_;
    const bool images = supportsImages(controller_.state().activeModel());
    ToolWindowActionModel model;
    ToolWindowActionItem rail;
    rail.id = QStringLiteral("rail");
    rail.icon = ChatIcons::sidebar();
    rail.iconName = QStringLiteral("sidebar");
    rail.tooltip = railHidden ? QStringLiteral("展开会话列表") : QStringLiteral("折叠会话列表");
    rail.selected = railHidden;
    if (railHidden) rail.color = QColor::fromRgba(chromeOf(this).accent);
    rail.motion = AppIconMotion::pop;
    rail.onPressed = [this] { toggleRailButton(); };
    model.items.push_back(std::move(rail));
    ToolWindowActionItem separator;
    separator.id = QStringLiteral("ai-content");
    separator.separator = true;
    separator.tooltip = QString();
    model.items.push_back(std::move(separator));
    ToolWindowActionItem screenshot;
    screenshot.id = QStringLiteral("screenshot");
    screenshot.icon = ChatIcons::cropFrame();
    screenshot.iconName = QStringLiteral("crop-free");
    screenshot.tooltip = QStringLiteral("截图");
    screenshot.motion = AppIconMotion::pop;
    screenshot.onPressed = [this, images] { requestCapture(!images); };
    model.items.push_back(std::move(screenshot));
    ToolWindowActionItem upload;
    upload.id = QStringLiteral("upload");
    upload.icon = AppGlyph::image;
    upload.iconName = QStringLiteral("image");
    upload.tooltip = QStringLiteral("选择图片");
    upload.motion = AppIconMotion::pop;
    upload.onPressed = [this, images] {
      if (images) pickImageForAttachment();
      else pickImageForOcr();
    };
    model.items.push_back(std::move(upload));
    ToolWindowTabActionScope::publish(this, std::move(model));
  });
}

// --- Flows --------------------------------------------------------------------------------------

void AiChatWindowPage::acceptTransfer(const ToolTransfer& transfer) {
  if (transfer.target == DesktopWindowKind::aiChat && d_.captureHub) d_.captureHub->complete(transfer);
  controller_.acceptTransfer(transfer);
}

QCoro::Task<void> AiChatWindowPage::requestCapture(bool ocr) {
  if (ocr) controller_.prepareOcrCapture();
  else controller_.prepareAttachmentCapture();
  ToolWindowActions* actions = windowActions();
  QPointer<AiChatWindowPage> guard(this);
  std::exception_ptr error;
  if (actions) {
    auto capturing = actions->capture();
    try {
      co_await capturing;
    } catch (...) {
      error = std::current_exception();
    }
  }
  if (!guard) co_return;
  if (!actions || error) {
    if (error) {
      common::debugLog(kLogArea, QStringLiteral("capture request failed: ") + common::exceptionText(error));
      AppFeedback::of(this).show(QStringLiteral("截图请求未被接受，请稍后重试"), {.tone = AppFeedbackTone::error});
    }
    controller_.clearCaptureIntent();
  }
}

QCoro::Task<std::optional<QString>> AiChatWindowPage::pickImagePath() {
  if (!d_.chooseFiles) co_return std::nullopt;
  auto choosing = d_.chooseFiles(imageRequest());
  const QStringList chosen = co_await choosing;
  if (chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.front();
}

QCoro::Task<void> AiChatWindowPage::pickImageForOcr() {
  QPointer<AiChatWindowPage> guard(this);
  auto picking = pickImagePath();
  const std::optional<QString> path = co_await picking;
  if (!guard || !path) co_return;
  controller_.recognizeImageToDraft(*path);  // detached; its failures become the composer error
}

QCoro::Task<void> AiChatWindowPage::pickImageForAttachment() {
  QPointer<AiChatWindowPage> guard(this);
  auto picking = pickImagePath();
  const std::optional<QString> path = co_await picking;
  if (!guard || !path) co_return;
  const QImage image = co_await decodeImageAsync(*path);
  if (!guard) co_return;
  if (image.isNull()) {
    AppFeedback::of(this).show(QStringLiteral("图片无法读取，请选择其他图片"), {.tone = AppFeedbackTone::error});
    co_return;
  }
  ToolInput input;
  input.assetId = QStringLiteral("upload-") + QString::number(nowMicros(*d_.clock));
  input.kind = ToolInputKind::uploadedImage;
  input.path = *path;
  input.revision = nowMicros(*d_.clock);
  input.width = image.width();
  input.height = image.height();
  controller_.addAttachment(input);
}

QCoro::Task<void> AiChatWindowPage::cropAttachment(ToolInput input) {
  if (input.kind == ToolInputKind::text || input.path.isEmpty() || !QFileInfo::exists(input.path)) co_return;
  QPointer<AiChatWindowPage> guard(this);
  const QImage image = co_await decodeImageAsync(input.path);
  if (!guard || image.isNull() || !isVisible()) co_return;
  auto choosing = showAiImageCropDialog(this, image, image.width(), image.height());
  const std::optional<AiCropRect> crop = co_await choosing;
  if (!guard || !crop) co_return;
  const QRect pixels = cropPixelRect(*crop, image.width(), image.height());
  const qint64 micros = nowMicros(*d_.clock);
  const QString folder = d_.imageFolder;
  // Encoding and writing stay off the UI thread; the failure comes back as text.
  QFuture<std::pair<std::optional<ToolInput>, QString>> writing = QtConcurrent::run([image, pixels, folder, micros] {
    try {
      return std::pair<std::optional<ToolInput>, QString>(writeDraftImageCrop(image, pixels, folder, micros), {});
    } catch (const std::exception& e) {
      return std::pair<std::optional<ToolInput>, QString>(std::nullopt, QString::fromUtf8(e.what()));
    }
  });
  const std::pair<std::optional<ToolInput>, QString> written = co_await writing;
  if (!guard) co_return;
  if (!written.first) {
    common::debugLog(kLogArea, QStringLiteral("crop not written: ") + written.second);
    AppFeedback::of(this).show(QStringLiteral("裁剪后的图片无法保存，请检查临时文件夹后重试"), {.tone = AppFeedbackTone::error});
    co_return;
  }
  controller_.replaceDraftAttachment(input.assetId, *written.first);
}

QCoro::Task<void> AiChatWindowPage::previewAttachment(ToolInput input) {
  if (input.kind == ToolInputKind::text) {
    auto showing = showTextAttachmentPreview(this, input);
    co_await showing;
    co_return;
  }
  std::vector<ToolInput> images;
  int index = -1;
  for (const ToolInput& attachment : controller_.state().draftAttachments) {
    if (attachment.kind == ToolInputKind::text) continue;
    if (attachment.assetId == input.assetId) index = int(images.size());
    images.push_back(attachment);
  }
  if (index < 0) {
    images = {input};
    index = 0;
  }
  auto showing = showImageAttachmentPreview(this, std::move(images), index);
  co_await showing;
}

QCoro::Task<void> AiChatWindowPage::pickFile() {
  if (pickingFile_ || !d_.chooseFiles) co_return;
  pickingFile_ = true;
  QPointer<AiChatWindowPage> guard(this);
  const QString conversationId = controller_.state().activeConversationId;
  QStringList chosen;
  QString block;
  QString failure;
  auto choosing = d_.chooseFiles(textFileRequest());
  try {
    chosen = co_await choosing;
  } catch (const std::exception& e) {
    common::debugLog(kLogArea, QStringLiteral("file picker failed: ") + QString::fromUtf8(e.what()));
    failure = QStringLiteral("文件读取失败，请重试");
  }
  if (!guard) co_return;
  if (chosen.isEmpty()) {
    pickingFile_ = false;
    if (!failure.isEmpty()) AppFeedback::of(this).show(failure, {.tone = AppFeedbackTone::error});
    co_return;
  }
  const QString path = chosen.front();
  auto reading = ai::AiTextAttachment::readBlock(path);
  try {
    block = co_await reading;
  } catch (const ai::AiTextAttachmentFailure& e) {
    failure = e.message();
  } catch (const std::exception& e) {
    common::debugLog(kLogArea, QStringLiteral("file attachment failed: ") + QString::fromUtf8(e.what()));
    failure = QStringLiteral("文件读取失败，请重试");
  }
  if (!guard) co_return;
  pickingFile_ = false;
  if (!failure.isEmpty()) {
    AppFeedback::of(this).show(failure, {.tone = AppFeedbackTone::error});
    co_return;
  }
  if (controller_.state().activeConversationId != conversationId) {
    AppFeedback::of(this).show(QStringLiteral("已切换对话，请重新添加文件"));
    co_return;
  }
  appendFileBlock(path, block);
}

void AiChatWindowPage::appendFileBlock(const QString& path, const QString& block) {
  QString draft = controller_.state().draft;
  while (!draft.isEmpty() && draft.back().isSpace()) draft.chop(1);
  controller_.editDraft(draft.isEmpty() ? block : draft + QStringLiteral("\n\n") + block);
  ToolInput input;
  input.assetId = QStringLiteral("file-") + QString::number(nowMicros(*d_.clock));
  input.kind = ToolInputKind::text;
  input.path = path;
  input.revision = nowMicros(*d_.clock);
  input.text = block;
  controller_.addAttachment(input);
}

void AiChatWindowPage::removeAttachment(ToolInput input) {
  controller_.removeDraftAttachment(input.assetId);
  if (input.kind != ToolInputKind::text || !input.text || input.text->isEmpty()) return;
  QString draft = controller_.state().draft;
  const qsizetype at = draft.indexOf(*input.text);
  if (at >= 0) draft.remove(at, input.text->size());
  static const QRegularExpression breaks(QStringLiteral("\n{3,}"));
  draft.replace(breaks, QStringLiteral("\n\n"));
  controller_.editDraft(draft.trimmed());
}

QCoro::Task<void> AiChatWindowPage::rename(ChatConversation conversation) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* field = new QLineEdit(conversation.title, body);
  field->setObjectName(QStringLiteral("ai-rename-field"));
  field->setPlaceholderText(QStringLiteral("请输入会话名称"));
  column->addWidget(field);
  AppDialogParams params;
  params.title = QStringLiteral("重命名会话");
  params.width = 400;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  params.padding = 24;
  params.headerGap = 12;
  auto* dialog = new AppDialog(params, body);
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [dialog] { AppModalRoute::closeWith(dialog); });
  auto* save = new AppDialogButton(
      QStringLiteral("保存"), [dialog, field] { AppModalRoute::closeWith(dialog, QVariant(field->text())); },
      AppDialogButtonType::primary);
  dialog->setActions(new AppDialogActions({cancel, save}));
  QTimer::singleShot(0, field, [field] { field->setFocus(); });
  QPointer<AiChatWindowPage> guard(this);
  QFuture<std::optional<QString>> asking = showAppDialog<QString>(this, dialog);
  const std::optional<QString> title = co_await asking;
  if (!guard || !title) co_return;
  controller_.renameConversation(conversation.id, *title);
}

QCoro::Task<void> AiChatWindowPage::deleteConversation(ChatConversation conversation) {
  QPointer<AiChatWindowPage> guard(this);
  const QString message = QStringLiteral("将清除“") + conversation.title + QStringLiteral("”中的当前会话内容。");
  QFuture<bool> asking = showAppConfirmDialog(this, QStringLiteral("删除"), message, QStringLiteral("删除会话？"),
                                              AppConfirmOptions{.destructive = true});
  const bool confirmed = co_await asking;
  if (!guard || !confirmed) co_return;
  controller_.deleteConversation(conversation.id);
}

void AiChatWindowPage::editMessage(const ChatMessage& message) {
  controller_.loadMessageIntoDraft(message);
  QTimer::singleShot(0, this, [this] {
    draft_->setFocus();
    QTextCursor cursor = draft_->textCursor();
    cursor.movePosition(QTextCursor::End);
    draft_->setTextCursor(cursor);
  });
}

}  // namespace app
