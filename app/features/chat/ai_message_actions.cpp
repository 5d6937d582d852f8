#include "app/features/chat/ai_message_actions.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/capture/image_file_job.h"
#include "app/core/chat/reply/ai_content_clipboard.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/features/chat/ai_chat_formatters.h"
#include "app/features/chat/ai_image_file_menu.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr int kCardWidth = 128;
constexpr int kCardHeight = 76;

// One image of a message. The file is decoded off the GUI thread, scaled to fit the card.
class MessageImageCard : public QWidget {
 public:
  MessageImageCard(const ToolInput& image, int number, bool fileExists, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), image_(image), onTap_(std::move(onTap)) {
    setFixedSize(kCardWidth, kCardHeight);
    setObjectName(QStringLiteral("ai-message-image-preview-") + image.assetId);
    setToolTip(imageFileLocation(image) + QStringLiteral("\n点击放大预览，右键定位文件"));
    setCursor(Qt::PointingHandCursor);
    auto* badge = new ImageNumberBadge(number, this);
    badge->move(4, 4);
    if (fileExists) load();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorsScheme& colors = colorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(clip, QColor::fromRgba(colors.bg.subtle));
    painter.setClipPath(clip);
    if (!thumbnail_.isNull()) {
      const QSize size = thumbnail_.size().scaled(this->size(), Qt::KeepAspectRatio);
      painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), thumbnail_);
    } else {
      chatIconPlaceholder(painter);
    }
    painter.setClipping(false);
    painter.setPen(QPen(QColor::fromRgba(colors.border.hairline), 1));
    painter.drawPath(clip);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      showImageFileMenu(this, image_, event->globalPosition().toPoint());
      return;
    }
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressedAt_ || (event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
      return;
    const QPoint hotSpot = *pressedAt_;
    pressedAt_.reset();
    auto* data = new QMimeData;
    data->setData(AiMessageAttachmentStrip::kToolInputMimeType, QByteArray::fromStdString(toJson(image_).dump()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(hotSpot);
    auto* dimmed = new QGraphicsOpacityEffect(this);
    dimmed->setOpacity(0.35);
    setGraphicsEffect(dimmed);
    connect(drag, &QObject::destroyed, this, [this] { setGraphicsEffect(nullptr); });
    drag->exec(Qt::CopyAction);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (pressedAt_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    pressedAt_.reset();
  }

 private:
  void chatIconPlaceholder(QPainter& painter) {
    const QRectF box(width() / 2.0 - 12, height() / 2.0 - 12, 24, 24);
    AppIcon(AppGlyph::image).paint(painter, box, QColor::fromRgba(colorsOf(this).icon.faint));
  }

  void load() {
    QCoro::connect(decodeImageAsync(image_.path, QSize(kCardWidth * 2, kCardHeight * 2)), this, [this](QImage image) {
      thumbnail_ = std::move(image);
      update();
    });
  }

  ToolInput image_;
  std::function<void()> onTap_;
  std::optional<QPoint> pressedAt_;
  QImage thumbnail_;
};

}  // namespace

AiMessageActions::AiMessageActions(QWidget* child, AiMessageActionsParams params, QWidget* parent)
    : QWidget(parent), child_(child), params_(std::move(params)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, params_.bottomMargin);
  column->setSpacing(0);
  // Alignment flags would give the child its preferred width and break its height for width; a
  // stretch beside it keeps both.
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  if (params_.alignEnd) line->addStretch(1);
  line->addWidget(child_, params_.alignEnd ? 0 : 1);
  if (!params_.alignEnd) line->addStretch(0);
  column->addLayout(line);
  strip_ = new QWidget(this);
  strip_->setFixedHeight(32);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  if (params_.alignEnd) row->addStretch(1);

  const AppColorsScheme& colors = colorsOf(parent);
  QLabel* time = nullptr;
  if (const std::optional<QString> text = formatMessageTime(params_.createdAt)) {
    time = new QLabel(*text, strip_);
    time->setObjectName(QStringLiteral("ai-message-time-") + QString::number(params_.createdAt->microsSinceEpoch));
    time->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(QColor::fromRgba(colors.text.hint).name()));
  }
  copy_ = chatIconButton(AppGlyph::copy, params_.copyTooltip, strip_);
  connect(copy_, &QToolButton::clicked, this, &AiMessageActions::copy);
  if (params_.onEdit) {
    edit_ = chatIconButton(ChatIcons::edit(), params_.editTooltip, strip_);
    connect(edit_, &QToolButton::clicked, this, [this] { params_.onEdit(); });
  }
  if (params_.onPopupEdit) {
    popup_ = chatIconButton(ChatIcons::popupEdit(), QStringLiteral("弹窗编辑回答"), strip_);
    connect(popup_, &QToolButton::clicked, this, [this] { params_.onPopupEdit(); });
  }
  const std::vector<QWidget*> order = params_.timeFirst ? std::vector<QWidget*>{time, edit_, copy_, popup_}
                                                        : std::vector<QWidget*>{copy_, edit_, popup_, time};
  for (QWidget* item : order)
    if (item) row->addWidget(item);
  if (!params_.alignEnd) row->addStretch(1);
  hasTime_ = time != nullptr;
  column->addWidget(strip_);
  setEditable(true);
}

void AiMessageActions::setEditable(bool editable) {
  for (QToolButton* button : {edit_, popup_})
    if (button) button->setVisible(editable);
  fixedItems_ = hasTime_ || (edit_ && editable);
  setCopyText(params_.copyText);
}

void AiMessageActions::setCopyText(const QString& text) {
  params_.copyText = text;
  // A view, not a trimmed copy: a streaming reply sets its text at every update.
  const bool shown = !QStringView(text).trimmed().isEmpty();
  copy_->setVisible(shown);
  // Without time, copy or edit the row is empty space that lets the pointer through.
  strip_->setAttribute(Qt::WA_TransparentForMouseEvents, !fixedItems_ && !shown);
}

QStringList AiMessageActions::itemNames() const {
  QStringList names;
  const auto* row = static_cast<QHBoxLayout*>(strip_->layout());
  for (int i = 0; i < row->count(); ++i) {
    QWidget* item = row->itemAt(i)->widget();
    if (item && item->isHidden()) continue;
    if (auto* button = qobject_cast<QToolButton*>(item)) names << button->toolTip();
    else if (auto* label = qobject_cast<QLabel*>(item)) names << label->text();
  }
  return names;
}

void AiMessageActions::copy() {
  const common::Expected<void> copied = AiContentClipboard::copy(params_.copyText);
  if (!copied && isVisible()) AppFeedback::of(this).show(copied.error().message, {.tone = AppFeedbackTone::error});
}

AiMessageAttachmentStrip::AiMessageAttachmentStrip(const std::vector<ToolInput>& attachments, LocalFileChecks& files,
                                                   Preview preview, QWidget* parent)
    : QWidget(parent) {
  for (const ToolInput& input : attachments)
    if (input.kind != ToolInputKind::text) images_.push_back(input);
  if (images_.empty()) {
    setFixedHeight(0);
    hide();
    return;
  }
  setFixedHeight(86);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
  auto* cards = new QWidget;
  auto* row = new QHBoxLayout(cards);
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(8);
  for (int i = 0; i < int(images_.size()); ++i) {
    const ToolInput& image = images_[i];
    const bool exists = !image.path.isEmpty() && files.exists(image.path);
    row->addWidget(new MessageImageCard(image, i + 1, exists, [this, preview, i] { if (preview) preview(images_, i); }, cards));
  }
  row->addStretch(1);
  scroll->setWidget(cards);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

}  // namespace app
