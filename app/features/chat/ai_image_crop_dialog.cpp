#include "app/features/chat/ai_image_crop_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr int kDialogHeight = 560;

// Centres the crop area in the body at the image's aspect ratio.
class CropStage : public QWidget {
 public:
  CropStage(AiImageCropArea* area, double aspect) : area_(area), aspect_(aspect) {
    area_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    double w = width();
    double h = w / aspect_;
    if (h > height()) {
      h = height();
      w = h * aspect_;
    }
    area_->setGeometry(QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect());
  }

 private:
  AiImageCropArea* area_;
  double aspect_;
};

}  // namespace

AiImageCropArea::AiImageCropArea(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
  setObjectName(QStringLiteral("ai-image-crop-area"));
  setCursor(Qt::CrossCursor);
}

QPointF AiImageCropArea::unitAt(QPointF position) const { return cropUnitPosition(position, QSizeF(size())); }

void AiImageCropArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedAt_ = event->position();
  dragging_ = false;
}

void AiImageCropArea::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return;
  if (!dragging_) {
    // A tap changes nothing; the drag begins where the button went down.
    if ((event->position() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    anchor_ = unitAt(*pressedAt_);
  }
  crop_ = cropSpanning(anchor_, unitAt(event->position()));
  update();
  if (onCropChanged) onCropChanged();
}

void AiImageCropArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedAt_.reset();
  dragging_ = false;
}

void AiImageCropArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = rect();
  QPainterPath rounded;
  rounded.addRoundedRect(area, 6, 6);
  painter.save();
  painter.setClipPath(rounded);
  painter.setOpacity(toolWindowEffectiveOpacity(this));
  painter.drawImage(area, image_);
  painter.restore();

  const QRectF crop(area.width() * crop_.left, area.height() * crop_.top, area.width() * crop_.width(),
                    area.height() * crop_.height());
  QPainterPath shade;
  shade.setFillRule(Qt::OddEvenFill);
  shade.addRect(area);
  shade.addRect(crop);
  painter.fillPath(shade, QColor(0, 0, 0, qRound(0.46 * 255)));
  painter.setPen(QPen(QColor::fromRgba(chromeOf(this).accent), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(crop);
}

AiImageCropDialog::AiImageCropDialog(QImage image, int imageWidth, int imageHeight)
    : AppDialog({.title = QStringLiteral("裁剪图片"),
                 .width = 720,
                 .height = kDialogHeight,
                 .padding = 24,
                 .showCloseButton = true,
                 .showHeaderDivider = true,
                 .headerGap = 12},
                new QWidget),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight) {
  area_ = new AiImageCropArea(std::move(image));
  auto* layout = new QHBoxLayout(content());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CropStage(area_, static_cast<double>(imageWidth) / std::max(imageHeight, 1)));
  area_->onCropChanged = [this] { refreshFooter(); };

  auto* footer = new QWidget(this);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  size_ = new QLabel(footer);
  size_->setObjectName(QStringLiteral("ai-image-crop-size"));
  size_->setStyleSheet(QStringLiteral("color:%1;font-size:12px").arg(QColor::fromRgba(colorsOf(this).text.hint).name()));
  row->addWidget(size_, 1);
  cancel_ = new AppDialogButton(QStringLiteral("取消"), [this] { AppModalRoute::closeWith(this); });
  cancel_->setFixedWidth(82);
  row->addWidget(cancel_);
  confirm_ = new AppDialogButton(QStringLiteral("使用裁剪"), {}, AppDialogButtonType::primary);
  confirm_->setFixedWidth(100);
  row->addWidget(confirm_);
  setActions(footer);
  refreshFooter();
}

QString AiImageCropDialog::sizeText() const { return size_->text(); }

void AiImageCropDialog::refreshFooter() {
  const AiCropRect crop = area_->crop();
  const QSize pixels = cropPixelSize(crop, imageWidth_, imageHeight_);
  size_->setText(QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height()));
  // A button without an action is drawn disabled.
  std::function<void()> confirm;
  if (isUsableCrop(crop)) confirm = [this] { AppModalRoute::closeWith(this, QVariant::fromValue(area_->crop())); };
  confirm_->setOnPressed(std::move(confirm));
}

QFuture<std::optional<AiCropRect>> showAiImageCropDialog(QWidget* context, QImage image, int imageWidth,
                                                         int imageHeight) {
  return showAppDialog<AiCropRect>(context, new AiImageCropDialog(std::move(image), imageWidth, imageHeight));
}

}  // namespace app
