#include "app/features/ai_chat/ai_composer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/ai_chat_session/ai_chat_controller.h"
#include "app/core/reply_content/ai_content_clipboard.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AiDraftField::AiDraftField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("ai-composer-input"));
  setPlaceholderText(QStringLiteral("输入问题，Enter 发送，Shift+Enter 换行"));
  setFrameShape(QFrame::NoFrame);
}

void AiDraftField::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
    if (onSubmit) onSubmit();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

bool AiDraftField::canInsertFromMimeData(const QMimeData* source) const {
  return source && (source->hasFormat(AiContentClipboard::kMarkdownMimeType) || source->hasHtml() || source->hasText());
}

void AiDraftField::insertFromMimeData(const QMimeData* source) {
  if (!source) return;
  if (const std::optional<QString> text = AiContentClipboard::pasteTextOf(*source)) insertPlainText(*text);
}

AiComposer::AiComposer(AiChatController& controller, AiDraftField* field, QWidget* parent)
    : QWidget(parent), controller_(controller), field_(field) {
  const AppColorsScheme& colors = colorsOf(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 8, 14, 12);
  column->setSpacing(4);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("ai-composer-error"));
  error_->setStyleSheet(QStringLiteral("color:%1;font-size:12px").arg(QColor::fromRgba(colors.brand.dangerText).name()));
  error_->setWordWrap(true);
  error_->hide();
  column->addWidget(error_);
  persistenceError_ = new QLabel(this);
  persistenceError_->setObjectName(QStringLiteral("ai-composer-persistence-error"));
  persistenceError_->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(QColor::fromRgba(colors.brand.infoText).name()));
  persistenceError_->setWordWrap(true);
  persistenceError_->hide();
  column->addWidget(persistenceError_);
  strip_ = new AiDraftAttachmentStrip(this);
  strip_->hide();
  column->addWidget(strip_);
  attachmentActions_.onRemove = [this](const ToolInput& input) { controller_.removeDraftAttachment(input.assetId); };
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("ai-composer-box"));
  box->setStyleSheet(QStringLiteral("QFrame#ai-composer-box{border:1px solid %1;border-radius:12px;background:%2;}")
                         .arg(QColor::fromRgba(colors.border.normal).name(), QColor::fromRgba(colors.bg.card).name()));
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(10, 8, 10, 6);
  field_->setParent(box);
  field_->setStyleSheet(QStringLiteral("background:transparent;color:%1").arg(QColor::fromRgba(colors.text.primary).name()));
  inner->addWidget(field_);
  field_->show();
  auto* foot = new QHBoxLayout;
  context_ = new AiContextUsageIndicator(box);
  foot->addWidget(context_);
  foot->addStretch(1);
  send_ = new QToolButton(box);
  send_->setObjectName(QStringLiteral("ai-composer-send"));
  send_->setCursor(Qt::PointingHandCursor);
  foot->addWidget(send_);
  inner->addLayout(foot);
  column->addWidget(box);
  // Detached sends and task steps: the state shows their progress.
  field_->onSubmit = [this] {
    if (action_ == AiSendAction::send) controller_.send();
  };
  connect(send_, &QToolButton::clicked, this, [this] {
    switch (action_) {
      case AiSendAction::send: controller_.send(); break;
      case AiSendAction::stop: controller_.stop(); break;
      case AiSendAction::pause: controller_.pauseTask(); break;
      case AiSendAction::resume: controller_.resumeTask(); break;
    }
  });
}

void AiComposer::setAttachmentActions(AiDraftAttachmentActions actions) {
  attachmentActions_ = std::move(actions);
  setState(controller_.state(), field_->height());
}

void AiComposer::setState(const AiChatState& state, int inputHeight) {
  action_ = sendActionFor(state);
  context_->setUsage(controller_.contextUsage());
  field_->setFixedHeight(inputHeight);
  field_->setPlaceholderText(state.mode == AiChatMode::work ? QStringLiteral("描述你要完成的工作…") : QStringLiteral("输入问题…"));
  send_->setText(sendActionTooltip(action_));
  send_->setToolTip(sendActionTooltip(action_));
  error_->setVisible(state.composerError.has_value());
  error_->setText(state.composerError.value_or(QString()));
  persistenceError_->setVisible(state.persistenceError.has_value());
  persistenceError_->setText(state.persistenceError.value_or(QString()));
  AiDraftAttachmentActions actions = attachmentActions_;
  actions.onReorder = [this](int from, int to) { controller_.reorderDraftAttachments(from, to); };
  strip_->setAttachments(state.draftAttachments, std::move(actions));
  strip_->setVisible(!state.draftAttachments.empty());
}

}  // namespace app
