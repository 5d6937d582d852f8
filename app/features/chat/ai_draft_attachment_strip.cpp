#include "app/features/chat/ai_draft_attachment_strip.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include "app/core/capture/image_file_job.h"
#include "app/features/chat/ai_composer_placement.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kGap = 8;
constexpr int kCardHeight = 92;
constexpr int kStripHeight = 104;

int cardWidth(const ToolInput& attachment) { return attachment.kind == ToolInputKind::text ? 168 : 148; }

// A white 14 px icon in a 24 x 22 target; its tap does not preview the card.
QToolButton* veilAction(const QString& name, const QString& label, const AppIcon& icon, QWidget* parent,
                        std::function<void()> action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(label);
  button->setAccessibleName(label);
  button->setIcon(chatIcon(icon, Qt::white, 14));
  button->setIconSize(QSize(14, 14));
  button->setFixedSize(24, 22);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:none}"));
  QObject::connect(button, &QToolButton::clicked, button, std::move(action));
  return button;
}

}  // namespace

AiDraftAttachmentCard::AiDraftAttachmentCard(const ToolInput& attachment, std::optional<int> imageNumber,
                                             const AiDraftAttachmentActions& actions, QWidget* parent)
    : QWidget(parent), attachment_(attachment) {
  const bool file = attachment.kind == ToolInputKind::text;
  setObjectName(QStringLiteral("ai-draft-attachment-") + attachment.assetId);
  setFixedSize(cardWidth(attachment), kCardHeight);
  setToolTip(file ? QStringLiteral("点击预览文件") : QStringLiteral("点击放大预览"));
  setCursor(file ? Qt::PointingHandCursor : Qt::CrossCursor);
  veil_ = new QWidget(this);
  veil_->setGeometry(rect());
  veil_->setStyleSheet(QStringLiteral("background:rgba(0,0,0,107);border-radius:10px"));
  auto* row = new QHBoxLayout(veil_);
  row->setContentsMargins(0, 0, 0, 4);
  row->addStretch();
  if (!file && actions.onCrop)
    row->addWidget(veilAction(QStringLiteral("ai-attachment-crop"), QStringLiteral("裁剪"), ChatIcons::cropFrame(), veil_,
                              [onCrop = actions.onCrop, attachment] { onCrop(attachment); }));
  if (actions.onRemove)
    row->addWidget(veilAction(QStringLiteral("ai-attachment-remove"), QStringLiteral("移除"), AppGlyph::close, veil_,
                              [onRemove = actions.onRemove, attachment] { onRemove(attachment); }));
  row->addStretch();
  row->setAlignment(Qt::AlignBottom);
  veil_->hide();
  if (!file && imageNumber) new ImageNumberBadge(*imageNumber, this);
  if (!file) loadThumbnail();
}

QString AiDraftAttachmentCard::name() const {
  if (!attachment_.path.isEmpty()) return QFileInfo(attachment_.path).fileName();
  return attachment_.kind == ToolInputKind::text ? QStringLiteral("文件") : QStringLiteral("图片");
}

bool AiDraftAttachmentCard::hoverActionsShown() const { return veil_->isVisible(); }

void AiDraftAttachmentCard::loadThumbnail() {
  const QString path = attachment_.path;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;  // the icon stands in for a missing file
  // Decoded off the GUI thread: a large screenshot would stall the window.
  QCoro::connect(decodeImageAsync(path, size() - QSize(10, 10)), this, [this](QImage image) {
    thumbnail_ = std::move(image);
    update();
  });
}

void AiDraftAttachmentCard::enterEvent(QEnterEvent* event) {
  veil_->show();
  veil_->raise();
  QWidget::enterEvent(event);
}

void AiDraftAttachmentCard::leaveEvent(QEvent* event) {
  veil_->hide();
  QWidget::leaveEvent(event);
}

void AiDraftAttachmentCard::paintEvent(QPaintEvent*) {
  const AppColorsScheme& colors = colorsOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor::fromRgba(colors.border.normal));
  painter.setBrush(QColor::fromRgba(colors.bg.card));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  painter.setPen(QColor::fromRgba(colors.text.secondary));
  if (attachment_.kind == ToolInputKind::text) {
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    ChatIcons::uploadFile().paint(painter, QRectF(width() / 2.0 - 12, 18, 24, 24), QColor::fromRgba(colors.icon.normal));
    painter.drawText(QRect(10, 52, width() - 20, 20), Qt::AlignCenter,
                     painter.fontMetrics().elidedText(name(), Qt::ElideRight, width() - 20));
    return;
  }
  if (thumbnail_.isNull()) {
    AppIcon(AppGlyph::image).paint(painter, QRectF(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24),
                                   QColor::fromRgba(colors.icon.normal));
    return;
  }
  const QSize shown = thumbnail_.size().scaled(size() - QSize(10, 10), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), thumbnail_);
}

AiDraftAttachmentStrip::AiDraftAttachmentStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-draft-attachments"));
  setFixedHeight(kStripHeight);
}

void AiDraftAttachmentStrip::setAttachments(const std::vector<ToolInput>& attachments, AiDraftAttachmentActions actions) {
  actions_ = std::move(actions);
  if (dragging_) return;  // the card being dragged keeps its widget; the drop rebuilds
  const auto same = [](const ToolInput& a, const ToolInput& b) {
    return a.assetId == b.assetId && a.path == b.path && a.revision == b.revision && a.kind == b.kind;
  };
  if (std::ranges::equal(attachments, attachments_, same) && cards_.size() == attachments.size()) return;
  attachments_ = attachments;
  for (AiDraftAttachmentCard* card : cards_) card->deleteLater();
  cards_.clear();
  const std::vector<std::optional<int>> numbers = attachmentImageNumbers(attachments_);
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    auto* card = new AiDraftAttachmentCard(attachments_[i], numbers[i], actions_, this);
    card->installEventFilter(this);
    card->show();
    cards_.push_back(card);
  }
  layOut();
}

void AiDraftAttachmentStrip::layOut() {
  int x = 0;
  for (AiDraftAttachmentCard* card : cards_) {
    if (card != pressed_ || !dragging_) card->move(x, (kStripHeight - kCardHeight) / 2);
    x += card->width() + kGap;
  }
  setMinimumWidth(std::max(0, x - kGap));
}

int AiDraftAttachmentStrip::dropIndex(int from, int x) const {
  // Count the other cards whose middle lies left of the dropped card's middle.
  const int dragged = cards_[from]->width();
  int index = 0;
  int left = 0;
  for (int i = 0; i < static_cast<int>(cards_.size()); ++i) {
    if (i == from) continue;
    const int middle = left + cards_[i]->width() / 2;
    if (x + dragged / 2 > middle) ++index;
    left += cards_[i]->width() + kGap;
  }
  return index;
}

bool AiDraftAttachmentStrip::eventFilter(QObject* watched, QEvent* event) {
  auto* card = qobject_cast<AiDraftAttachmentCard*>(watched);
  if (!card) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressed_ = card;
      pressPoint_ = card->mapTo(this, mouse->position().toPoint());
      cardOrigin_ = card->pos();
      dragging_ = false;
      return true;
    }
    case QEvent::MouseMove: {
      if (card != pressed_) return false;
      const QPoint at = card->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
      if (!dragging_ && (at - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return true;
      dragging_ = true;
      card->raise();
      card->move(cardOrigin_.x() + at.x() - pressPoint_.x(), cardOrigin_.y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (card != pressed_) return false;
      const bool dragged = std::exchange(dragging_, false);
      pressed_ = nullptr;
      const int from = static_cast<int>(std::ranges::find(cards_, card) - cards_.begin());
      if (!dragged) {
        if (actions_.onPreview) actions_.onPreview(card->attachment());
        return true;
      }
      const int to = dropIndex(from, card->x());
      if (to != from && actions_.onReorder) {
        actions_.onReorder(from, to);  // the new state rebuilds the strip
      } else {
        layOut();
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace app
