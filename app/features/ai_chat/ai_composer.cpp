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
  attachments_ = new QLabel(box);
  attachments_->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(QColor::fromRgba(colors.text.hint).name()));
  foot->addWidget(attachments_, 1);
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

void AiComposer::setState(const AiChatState& state, int inputHeight) {
  action_ = sendActionFor(state);
  field_->setFixedHeight(inputHeight);
  field_->setPlaceholderText(state.mode == AiChatMode::work ? QStringLiteral("描述你要完成的工作…") : QStringLiteral("输入问题…"));
  send_->setText(sendActionTooltip(action_));
  send_->setToolTip(sendActionTooltip(action_));
  error_->setVisible(state.composerError.has_value());
  error_->setText(state.composerError.value_or(QString()));
  persistenceError_->setVisible(state.persistenceError.has_value());
  persistenceError_->setText(state.persistenceError.value_or(QString()));
  const int count = int(state.draftAttachments.size());
  attachments_->setText(count > 0 ? QStringLiteral("%1 个附件").arg(count) : QString());
}

}  // namespace app
