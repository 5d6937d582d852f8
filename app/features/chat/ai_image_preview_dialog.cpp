#include "app/features/chat/ai_image_preview_dialog.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/image_file_job.h"
#include "app/features/chat/ai_image_file_menu.h"
#include "app/features/chat/chat_controls.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/image_number_badge.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kMoveMs = 180;
// Pages are never wider than the dialog (800): a larger image is decoded at most twice that.
constexpr QSize kDecodeBound(1600, 1200);

}  // namespace

QString imagePreviewTitle(const ToolInput& image) {
  const QString location = imageFileLocation(image);
  if (location.isEmpty()) return QStringLiteral("图片");
  const QString name = location.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1, -1, QString::SectionSkipEmpty);
  return name.isEmpty() ? location : name;
}

AiImagePreviewPage::AiImagePreviewPage(const ToolInput& image, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ai-image-preview-") + image.assetId);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (image.path.isEmpty()) {
    failed_ = true;
    return;
  }
  // Decoded off the GUI thread; a web address reads as a file name that is not there.
  QCoro::connect(decodeImageAsync(image.path, kDecodeBound), this, [this](QImage decoded) {
    image_ = std::move(decoded);
    failed_ = image_.isNull();
    update();
  });
}

void AiImagePreviewPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (failed_) {
    painter.setFont(appFont(13));
    painter.setPen(QColor::fromRgba(colorsOf(this).text.secondary));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("图片无法加载"));
    return;
  }
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QSize shown = image_.size();
  if (shown.width() > width() || shown.height() > height()) shown = shown.scaled(size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), image_);
}

AiImagePreviewPager::AiImagePreviewPager(const std::vector<ToolInput>& images, int initialPage, QWidget* parent)
    : QWidget(parent), offset_(initialPage), page_(initialPage) {
  setObjectName(QStringLiteral("ai-image-preview-pages"));
  for (const ToolInput& image : images) pages_.push_back(new AiImagePreviewPage(image, this));
  animation_.setDuration(kMoveMs);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOffset(value.toDouble()); });
}

void AiImagePreviewPager::animateToPage(int page) {
  if (page < 0 || page >= int(pages_.size())) return;
  animation_.stop();
  animation_.setStartValue(offset_);
  animation_.setEndValue(double(page));
  animation_.start();
}

void AiImagePreviewPager::setOffset(double offset) {
  offset_ = std::clamp(offset, 0.0, double(std::max<std::size_t>(1, pages_.size()) - 1));
  for (int i = 0; i < int(pages_.size()); ++i)
    pages_[i]->setGeometry(QRect(int(std::lround((i - offset_) * width())), 0, width(), height()));
  // Like a page view: the page changes once more than half of the next one is in view.
  const int page = int(std::lround(offset_));
  if (page != page_) {
    page_ = page;
    emit pageChanged(page);
  }
}

void AiImagePreviewPager::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  setOffset(offset_);
}

void AiImagePreviewPager::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath area;
  area.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(area, QColor::fromRgba(colorsOf(this).bg.subtle));
}

void AiImagePreviewPager::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    emit secondaryPressed(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton || pages_.size() < 2) return;
  animation_.stop();
  dragFrom_ = event->position();
  dragOffset_ = offset_;
  dragTime_ = QDateTime::currentMSecsSinceEpoch();
}

void AiImagePreviewPager::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_ || width() <= 0) return;
  setOffset(dragOffset_ - (event->position().x() - dragFrom_->x()) / width());
}

void AiImagePreviewPager::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_ || event->button() != Qt::LeftButton) return;
  const double moved = width() > 0 ? (dragFrom_->x() - event->position().x()) / width() : 0;
  const double seconds = std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - dragTime_) / 1000.0;
  dragFrom_.reset();
  settle(moved / seconds);
}

// A quick flick goes one page on; a slow drag lands on the nearest page.
void AiImagePreviewPager::settle(double velocityPages) {
  int target = int(std::lround(offset_));
  if (velocityPages > 2.0) target = int(std::ceil(offset_));
  else if (velocityPages < -2.0) target = int(std::floor(offset_));
  animateToPage(std::clamp(target, 0, int(pages_.size()) - 1));
}

AiImageAttachmentPreview::AiImageAttachmentPreview(std::vector<ToolInput> images, int initialIndex, QWidget* parent)
    : QWidget(parent), images_(std::move(images)), index_(std::clamp(initialIndex, 0, std::max(0, int(images_.size()) - 1))) {
  setObjectName(QStringLiteral("ai-image-preview-body"));
  setFocusPolicy(Qt::StrongFocus);
  const AppColorsScheme& colors = colorsOf(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pager_ = new AiImagePreviewPager(images_, index_, this);
  column->addWidget(pager_, 1);
  if (images_.size() >= 2) badge_ = new ImageNumberBadge(index_ + 1, pager_);
  column->addSpacing(8);
  location_ = new QLabel(this);
  location_->setObjectName(QStringLiteral("ai-image-preview-path"));
  location_->setWordWrap(true);
  location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  location_->setStyleSheet(QStringLiteral("color:%1;font-size:11px").arg(QColor::fromRgba(colors.text.secondary).name()));
  location_->setMaximumHeight(QFontMetrics(appFont(11)).lineSpacing() * 3 + 2);
  column->addWidget(location_);
  if (images_.size() >= 2) {
    column->addSpacing(8);
    auto* navigation = new QWidget(this);
    navigation->setObjectName(QStringLiteral("ai-image-preview-navigation"));
    auto* row = new QHBoxLayout(navigation);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    previous_ = chatTextButton(QStringLiteral("上一张"), navigation, AppGlyph::chevronLeft);
    next_ = chatTextButton(QStringLiteral("下一张"), navigation, AppGlyph::chevronRight);
    next_->setLayoutDirection(Qt::RightToLeft);  // the chevron after the label
    connect(previous_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { step(1); });
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addStretch(1);
    column->addWidget(navigation);
  }
  connect(pager_, &AiImagePreviewPager::pageChanged, this, [this](int page) { showIndex(page); });
  connect(pager_, &AiImagePreviewPager::secondaryPressed, this, [this](const QPoint& at) {
    if (!images_.empty()) showImageFileMenu(this, images_[index_], at);
  });
  showIndex(index_);
}

void AiImageAttachmentPreview::showIndex(int index) {
  index_ = index;
  if (images_.empty()) return;
  location_->setText(imageFileLocation(images_[index_]));
  if (badge_) badge_->setNumber(index_ + 1);
  if (previous_) previous_->setEnabled(index_ >= 1);
  if (next_) next_->setEnabled(index_ + 1 < int(images_.size()));
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* dialog = qobject_cast<AppDialog*>(w)) {
      dialog->setTitle(imagePreviewTitle(images_[index_]));
      break;
    }
  }
}

void AiImageAttachmentPreview::step(int by) {
  const int target = index_ + by;
  if (images_.size() < 2 || target < 0 || target >= int(images_.size())) return;
  // The index follows the pager's page change, not the request.
  pager_->animateToPage(target);
}

void AiImageAttachmentPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: AppModalRoute::closeWith(this); return;
    case Qt::Key_Left: step(-1); return;
    case Qt::Key_Right: step(1); return;
    default: QWidget::keyPressEvent(event);
  }
}

QCoro::Task<void> showImageAttachmentPreview(QWidget* context, std::vector<ToolInput> images, int initialIndex) {
  if (!context || images.empty()) co_return;
  QWidget* window = context->window();
  AppDialogParams params;
  params.title = imagePreviewTitle(images[std::clamp(initialIndex, 0, int(images.size()) - 1)]);
  params.titleMaxLines = 1;
  params.width = std::min(0.85 * window->width(), 800.0);
  params.height = std::min(0.85 * window->height(), 600.0);
  params.padding = 16;
  params.insetPadding = QMargins();
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  params.headerGap = 12;
  auto* body = new AiImageAttachmentPreview(std::move(images), initialIndex, window);
  auto* dialog = new AppDialog(params, body);
  dialog->setObjectName(QStringLiteral("ai-image-preview-dialog"));
  QPointer<AiImageAttachmentPreview> focus(body);
  QTimer::singleShot(0, body, [focus] {
    if (focus) focus->setFocus(Qt::PopupFocusReason);
  });
  QFuture<std::optional<bool>> closing = showAppDialog<bool>(context, dialog);
  co_await closing;
}

}  // namespace app
