#include "app/features/chat/ai_message_views.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_response_content.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/app_loading_dots.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QString cssColor(QRgb color) { return QColor::fromRgba(color).name(QColor::HexArgb); }

QLabel* selectableText(const QString& text, QRgb color, QWidget* parent, int pixelSize = 14) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px").arg(cssColor(color)).arg(pixelSize));
  return label;
}

QFrame* dividerLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1").arg(cssColor(colorsOf(parent).divider.normal)));
  return line;
}

bool hasImage(const ChatMessage& message) {
  return std::any_of(message.attachments.begin(), message.attachments.end(),
                     [](const ToolInput& input) { return input.kind != ToolInputKind::text; });
}

class ContextNotice : public AiMessageView {
 public:
  ContextNotice(const AiMessageItem& item, QWidget* parent) : AiMessageView(parent) {
    setObjectName(item.message.id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    row->addWidget(dividerLine(this), 1);
    text_ = selectableText(item.message.content, colorsOf(parent).text.secondary, this, 12);
    text_->setWordWrap(false);
    row->addWidget(text_);
    row->addWidget(dividerLine(this), 1);
  }
  bool refresh(const AiMessageItem& item) override {
    text_->setText(item.message.content);
    return true;
  }

 private:
  QLabel* text_;
};

class UserMessage : public AiMessageView {
 public:
  UserMessage(const AiMessageItem& item, const AiMessageViewActions& actions, QWidget* parent)
      : AiMessageView(parent), message_(item.message) {
    const AppColorsScheme& colors = colorsOf(parent);
    auto* bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("ai-user-bubble"));
    bubble->setMaximumWidth(560);
    bubble->setStyleSheet(QStringLiteral("QFrame#ai-user-bubble{background:%1;border-radius:12px;}")
                              .arg(cssColor(colors.brand.primarySoft)));
    auto* column = new QVBoxLayout(bubble);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(6);
    const ChatMessage& message = item.message;
    if (!message.content.isEmpty()) {
      if (hasFormatting(message.content)) {
        auto* content = new AiResponseContent(bubble);
        content->setSurfaceColor(compositeOver(colors.brand.primarySoft, colors.bg.page));
        content->setContent(message.content, false);
        column->addWidget(content);
      } else {
        column->addWidget(selectableText(message.content, colors.text.primary, bubble));
      }
    }
    auto* strip = new AiMessageAttachmentStrip(viewableMessageImages(message, *actions.files), *actions.files,
                                               actions.onPreview, bubble);
    if (strip->imageCount() > 0) column->addWidget(strip);
    if (const QString note = attachmentSendNote(message); !note.isEmpty())
      column->addWidget(selectableText(note, colors.text.hint, bubble, 11));
    AiMessageActionsParams params;
    params.createdAt = message.createdAt;
    params.copyText = message.content;
    params.copyTooltip = QStringLiteral("复制问题");
    if (actions.onEdit) params.onEdit = [edit = actions.onEdit, message] { edit(message); };
    params.editTooltip = QStringLiteral("编辑问题");
    params.timeFirst = true;
    params.alignEnd = true;
    params.bottomMargin = 18;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AiMessageActions(bubble, std::move(params), this));
  }
  bool refresh(const AiMessageItem& item) override {
    const ChatMessage& m = item.message;
    return m.content == message_.content && m.attachments.size() == message_.attachments.size() &&
           m.createdAt == message_.createdAt;
  }

 private:
  ChatMessage message_;
};

class AssistantMessage : public AiMessageView {
 public:
  AssistantMessage(const AiMessageItem& item, const AiMessageViewActions& actions, QWidget* parent,
                   AiResponseContent* drawn)
      : AiMessageView(parent), item_(item) {
    const AppColorsScheme& colors = colorsOf(parent);
    const ChatMessage& message = item.message;
    const bool sending = message.status == ChatMessageStatus::sending;
    auto* block = new QWidget(this);
    block->setMaximumWidth(760);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (message.reasoning && !message.reasoning->isEmpty()) {
      auto* reasoning = new QFrame(block);
      reasoning->setObjectName(QStringLiteral("ai-reasoning-block"));
      reasoning->setStyleSheet(QStringLiteral("QFrame#ai-reasoning-block{border-left:2px solid %1;}").arg(cssColor(colors.brand.primary)));
      auto* inner = new QVBoxLayout(reasoning);
      inner->setContentsMargins(8, 0, 0, 0);
      toggle_ = chatTextButton(thinkingLabel(message.thinkingCount), reasoning, ChatIcons::thinking());
      const QString id = message.id;
      connect(toggle_, &QToolButton::clicked, this, [toggle = actions.onToggleReasoning, id] { if (toggle) toggle(id); });
      inner->addWidget(toggle_, 0, Qt::AlignLeft);
      if (item.reasoningExpanded) {
        reasoningText_ = selectableText(*message.reasoning, colors.text.secondary, reasoning, 12);
        inner->addWidget(reasoningText_);
      }
      column->addWidget(reasoning);
    }
    content_ = drawn ? drawn : new AiResponseContent(block);
    content_->setBodyColor(bodyColor(message.status));
    // Before it moves in: a reply that completes may draw in fewer runs, and every widget that
    // moves takes its style again.
    content_->setContent(message.content, sending);
    const int contentAt = column->count();
    if (!message.historyColors.empty())
      column->addWidget(new AiHistoryColorCards(message.historyColors, actions.historyPresenter, block));
    if (hasImage(message)) column->addWidget(new AiMessageAttachmentStrip(message.attachments, *actions.files, actions.onPreview, block));
    if (item.showCapabilityAction) {
      auto* capability = new QToolButton(block);
      capability->setObjectName(QStringLiteral("ai-capability-action"));
      capability->setText(QStringLiteral("查看能力与提示词"));
      connect(capability, &QToolButton::clicked, this, [open = actions.onOpenCapabilities] { if (open) open(); });
      column->addWidget(capability, 0, Qt::AlignLeft);
    }
    column_ = column;
    if (sending) {
      progressRow_ = new QWidget(block);
      auto* progress = new QHBoxLayout(progressRow_);
      progress->setContentsMargins(0, 0, 0, 0);
      progress->setSpacing(6);
      progress->addWidget(new AppLoadingDots(QColor::fromRgba(colors.brand.primary), 4, 3, 16, progressRow_));
      progress_ = selectableText(replyProgressText(message, item.elapsedSeconds), colors.text.secondary, progressRow_, 12);
      progress->addWidget(progress_);
      progress->addStretch(1);
      column->addWidget(progressRow_);
    }
    onResend_ = actions.onResend;
    addEndButtons(message);
    AiMessageActionsParams params;
    params.createdAt = message.createdAt;
    params.copyText = message.content;
    params.copyTooltip = QStringLiteral("复制回答");
    // Read when tapped: a reply that arrived in this view edits its final text.
    if (actions.onEdit) params.onEdit = [this, edit = actions.onEdit] { edit(item_.message); };
    if (actions.onPopupEdit) params.onPopupEdit = [this, edit = actions.onPopupEdit] { edit(item_.message); };
    params.editTooltip = QStringLiteral("编辑回答");
    params.bottomMargin = 20;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    actions_ = new AiMessageActions(block, std::move(params), this);
    actions_->setEditable(!sending);
    layout->addWidget(actions_);
    // Moved in last, once into its final place: each move restyles all of its runs.
    content_->setParent(block);
    content_->setObjectName(QStringLiteral("ai-assistant-message-content"));
    column->insertWidget(contentAt, content_);
    content_->show();
  }

  void showPart(int top, int bottom) override {
    if (!content_) return;
    const int at = content_->mapTo(this, QPoint(0, 0)).y();
    content_->setShownPart(top - at, bottom - at);
  }

  // The content stays a child of this view, which is deleted later, until the new view takes it.
  AiResponseContent* takeContent() override {
    AiResponseContent* content = std::exchange(content_, nullptr);
    content->hide();
    return content;
  }

  // A reply that keeps its parts only changes its texts, and one that stops arriving its status
  // rows: its drawn text stays where it is (moved, each of its runs would take its style again).
  bool refresh(const AiMessageItem& item) override {
    const ChatMessage& now = item.message;
    const ChatMessage& before = item_.message;
    const bool hadReasoning = before.reasoning && !before.reasoning->isEmpty();
    const bool hasReasoning = now.reasoning && !now.reasoning->isEmpty();
    const bool ended = before.status == ChatMessageStatus::sending && now.status != ChatMessageStatus::sending;
    if ((now.status != before.status && !ended) || hadReasoning != hasReasoning ||
        item.reasoningExpanded != item_.reasoningExpanded || item.showCapabilityAction != item_.showCapabilityAction ||
        now.attachments.size() != before.attachments.size() || now.historyColors.size() != before.historyColors.size() ||
        now.createdAt != before.createdAt)
      return false;
    if (ended) {
      delete std::exchange(progressRow_, nullptr);
      progress_ = nullptr;
      addEndButtons(now);
      actions_->setEditable(true);
      // Its final text in its final colour, drawn once.
      content_->setContent(now.content, false, bodyColor(now.status));
    } else {
      content_->setContent(now.content, now.status == ChatMessageStatus::sending);
    }
    actions_->setCopyText(now.content);
    if (toggle_) toggle_->setText(thinkingLabel(now.thinkingCount));
    if (reasoningText_ && now.reasoning) reasoningText_->setText(*now.reasoning);
    if (progress_) progress_->setText(replyProgressText(now, item.elapsedSeconds));
    item_ = item;
    // The layouts between the content and this row keep the heights they measured; the list
    // measures this row at once, so they all learn of the new content now.
    for (QWidget* inner = content_; inner && inner != this; inner = inner->parentWidget()) inner->updateGeometry();
    updateGeometry();
    return true;
  }

 private:
  QRgb bodyColor(ChatMessageStatus status) const {
    const AppColorsScheme& colors = colorsOf(this);
    return status == ChatMessageStatus::failed ? colors.brand.dangerText : colors.text.primary;
  }

  // A failed or stopped reply can be sent again; a failed one shows its error log.
  void addEndButtons(const ChatMessage& message) {
    if (message.status != ChatMessageStatus::failed && message.status != ChatMessageStatus::cancelled) return;
    QWidget* block = column_->parentWidget();
    auto* row = new QWidget(block);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    QToolButton* resend = chatTextButton(QStringLiteral("重新发送"), row, AppGlyph::refresh);
    connect(resend, &QToolButton::clicked, this, [resend = onResend_, id = message.id] { if (resend) resend(id); });
    buttons->addWidget(resend);
    if (message.status == ChatMessageStatus::failed) {
      QToolButton* details = chatTextButton(QStringLiteral("查看错误详情"), row);
      connect(details, &QToolButton::clicked, this, [this, error = message.error] {
        const AiReplyErrorDetails shown = replyErrorDetails(error);
        AppRequestFailureOptions options;
        options.statusCode = shown.statusCode;
        showAppRequestFailureDialog(this, shown.summary, shown.details, options);
      });
      buttons->addWidget(details);
    }
    buttons->addStretch(1);
    column_->addWidget(row);
    row->show();
  }

  AiMessageItem item_;
  AiResponseContent* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QWidget* progressRow_ = nullptr;
  std::function<void(const QString&)> onResend_;
  AiMessageActions* actions_ = nullptr;
  QToolButton* toggle_ = nullptr;
  QLabel* reasoningText_ = nullptr;
  QLabel* progress_ = nullptr;
};

}  // namespace

bool AiMessageView::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) layoutChanged_ = true;
  return QWidget::event(event);
}

int AiMessageView::heightForWidth(int width) const {
  return layout() ? layout()->totalHeightForWidth(width) : QWidget::heightForWidth(width);
}

AiMessageView* createMessageView(const AiMessageItem& item, const AiMessageViewActions& actions, QWidget* parent,
                                 AiResponseContent* drawn) {
  if (item.message.kind == ChatMessageKind::contextNotice || item.message.role == QLatin1String("user")) {
    delete drawn;
    if (item.message.kind == ChatMessageKind::contextNotice) return new ContextNotice(item, parent);
    return new UserMessage(item, actions, parent);
  }
  return new AssistantMessage(item, actions, parent, drawn);
}

AiReplyErrorDetails replyErrorDetails(const std::optional<QString>& error) {
  if (!error || error->isEmpty()) return {QStringLiteral("请求未完成"), QStringLiteral("没有保存错误日志"), std::nullopt};
  AiReplyErrorDetails details{error->section(u'\n', 0, 0), *error, std::nullopt};
  static const QRegularExpression status(QStringLiteral("HTTP：([0-9]{3})"));
  if (const QRegularExpressionMatch match = status.match(*error); match.hasMatch()) details.statusCode = match.captured(1).toInt();
  return details;
}

QString replyProgressText(const ChatMessage& message, int elapsedSeconds) {
  const bool started = !message.content.isEmpty() || (message.reasoning && !message.reasoning->isEmpty());
  return QStringLiteral("正在%1中 · %2s").arg(started ? QStringLiteral("生成") : QStringLiteral("思考")).arg(elapsedSeconds);
}

QString thinkingLabel(std::int64_t thinkingCount) {
  return QStringLiteral("思考 %1 次").arg(std::clamp<std::int64_t>(thinkingCount, 1, 999));
}

QString attachmentSendNote(const ChatMessage& message) {
  if (hasImage(message) && message.attachmentMode != AiAttachmentSendMode::ocrText)
    return QStringLiteral("已按图片发送 · %1 张图片").arg(message.sourceAttachmentCount);
  if (message.sourceAttachmentCount > 0 && message.attachmentMode == AiAttachmentSendMode::ocrText)
    return QStringLiteral("已按 OCR 文本发送");
  return {};
}

}  // namespace app
