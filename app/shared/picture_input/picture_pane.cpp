#include "app/shared/picture_input/picture_pane.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "app/core/capture/image_file_job.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/empty_state_view.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

constexpr double kViewMargin = 600;

QColor faded(QRgb rgba, double alpha) {
  QColor color = QColor::fromRgba(rgba);
  color.setAlphaF(color.alphaF() * alpha);
  return color;
}

}  // namespace

// --- Canvas ---

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
  empty_ = new ToolWindowEmptyState(112, this);
  setMouseTracking(false);
}

void PictureCanvas::setState(const PicturePaneState& state, std::function<void(QRectF)> onCropChanged) {
  const bool startsCropping = state.cropping && !state_.cropping;
  state_ = state;
  onCropChanged_ = std::move(onCropChanged);
  if (startsCropping) {
    // The crop drag works on the image as laid out, without the viewer's own transform.
    viewScale_ = 1.0;
    viewOffset_ = {};
  }
  loadImage();
  empty_->setVisible(!hasImageFile());
  update();
}

bool PictureCanvas::hasImageFile() const {
  return state_.input && !state_.input->path.isEmpty() && QFileInfo::exists(state_.input->path);
}

void PictureCanvas::loadImage() {
  const QString path = hasImageFile() ? state_.input->path : QString();
  if (path == loadedPath_) return;
  loadedPath_ = path;
  if (path.isEmpty()) return;  // the old picture stays until a new one is there
  image_ = QImage();
  decoding_ = true;
  // Decoded off the GUI thread; a picture for a path the canvas no longer shows is dropped.
  QCoro::connect(decodeImageAsync(path, {}, ImageOrientation::upright), this, [this, path](QImage image) {
    if (path != loadedPath_) return;
    image_ = std::move(image);
    decoding_ = false;
    update();
  });
}

PictureCropGeometry PictureCanvas::geometry() const {
  std::optional<double> width, height;
  if (state_.input && state_.input->width) width = double(*state_.input->width);
  if (state_.input && state_.input->height) height = double(*state_.input->height);
  return PictureCropGeometry(width, height, QSizeF(size()), state_.zoomMode, state_.zoom);
}

void PictureCanvas::resizeEvent(QResizeEvent*) {
  const QSize box(112, 140);
  empty_->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
}

void PictureCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const double opacity = toolWindowEffectiveOpacity(this);
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  p.fillRect(rect(), faded(palette.field, opacity));
  if (!hasImageFile()) return;
  const PictureCropGeometry g = geometry();
  p.save();
  p.setClipRect(rect());
  if (!state_.cropping) {
    p.translate(viewOffset_);
    p.scale(viewScale_, viewScale_);
  }
  if (image_.isNull() && !decoding_) {
    p.setPen(faded(palette.tabTitle, 0.8));
    p.setFont(appFont(12));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8("图片无法解码"));
  } else if (!image_.isNull()) {
    p.setOpacity(opacity);
    p.drawImage(g.imageRect(), image_);
    p.setOpacity(1.0);
  }
  if (state_.cropRect) paintCropFrame(p, g.imageRectToCanvas(*state_.cropRect));
  p.restore();
  if (!state_.compact && state_.zoomMode == PictureZoomMode::actual) paintOverview(p);
}

void PictureCanvas::paintCropFrame(QPainter& p, const QRectF& frame) const {
  const QColor accent = QColor::fromRgba(chromeOf(this).accent);
  QColor fill = accent;
  fill.setAlphaF(0.12);
  p.fillRect(frame, fill);
  p.setPen(QPen(accent, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawRect(frame);
  p.setPen(QPen(faded(0xFFFFFFFF, 0.55), 0.7));
  for (double t : {1.0 / 3, 2.0 / 3}) {
    p.drawLine(QPointF(frame.left() + frame.width() * t, frame.top()), QPointF(frame.left() + frame.width() * t, frame.bottom()));
    p.drawLine(QPointF(frame.left(), frame.top() + frame.height() * t), QPointF(frame.right(), frame.top() + frame.height() * t));
  }
  // Round handles inside each corner, moved 5 px up and left; the frame clips them.
  p.save();
  p.setClipRect(frame);
  QColor glow = accent;
  glow.setAlphaF(0.53);
  const QPointF corners[] = {frame.topLeft(), QPointF(frame.right() - 10, frame.top()),
                             QPointF(frame.left(), frame.bottom() - 10), QPointF(frame.right() - 10, frame.bottom() - 10)};
  for (const QPointF& corner : corners) {
    const QRectF dot(corner - QPointF(5, 5), QSizeF(10, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
    p.setPen(QPen(Qt::white, 1.4));
    p.setBrush(accent);
    p.drawEllipse(dot);
  }
  p.restore();
}

void PictureCanvas::paintOverview(QPainter& p) const {
  const double opacity = toolWindowEffectiveOpacity(this);
  const QRectF box(8, 8, 74, 46);
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  p.setPen(QPen(faded(palette.panelBorder, 1.0), 1));
  p.setBrush(faded(palette.panel, 0.8 * opacity));
  p.drawRoundedRect(box, 6, 6);
  if (image_.isNull()) return;
  const QSizeF fitted = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatio);
  const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
  QPainterPath clip;
  clip.addRoundedRect(box, 5, 5);
  p.save();
  p.setClipPath(clip);
  p.setOpacity(opacity);
  p.drawImage(target, image_);
  p.restore();
}

void PictureCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !hasImageFile()) return;
  const QPointF at = event->position();
  if (!state_.cropping) {
    panFrom_ = at;
    return;
  }
  const PictureCropGeometry g = geometry();
  dragStartPoint_ = g.toImagePoint(at);
  dragStartRect_ = state_.cropRect;
  dragMode_ = g.hitCropMode(at, dragStartPoint_, state_.cropRect);
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  if (!state_.cropping) {
    if (!panFrom_) return;
    viewOffset_ += at - *panFrom_;
    panFrom_ = at;
    clampView();
    update();
    return;
  }
  if (!dragStartPoint_) return;  // a drag that began outside the image changes nothing
  const PictureCropGeometry g = geometry();
  const std::optional<QPointF> q = g.toImagePoint(at, true);
  if (q && onCropChanged_) onCropChanged_(g.updatedCropRect(*q, dragStartPoint_, dragStartRect_, dragMode_));
}

void PictureCanvas::mouseReleaseEvent(QMouseEvent*) {
  dragStartPoint_.reset();
  dragStartRect_.reset();
  dragMode_.reset();
  panFrom_.reset();
}

void PictureCanvas::wheelEvent(QWheelEvent* event) {
  if (state_.cropping || !hasImageFile()) return;
  const double steps = event->angleDelta().y() / 120.0;
  const double next = std::clamp(viewScale_ * std::pow(1.1, steps), 0.25, 4.0);
  // Zooms about the pointer.
  const QPointF at = event->position();
  viewOffset_ = at - (at - viewOffset_) * (next / viewScale_);
  viewScale_ = next;
  clampView();
  update();
}

void PictureCanvas::clampView() {
  // The view may leave the canvas by at most the margin on each side.
  const QSizeF shown = QSizeF(size()) * viewScale_;
  viewOffset_.setX(std::clamp(viewOffset_.x(), width() - shown.width() - kViewMargin, kViewMargin));
  viewOffset_.setY(std::clamp(viewOffset_.y(), height() - shown.height() - kViewMargin, kViewMargin));
}

// --- Pane ---

PicturePane::PicturePane(PicturePaneCallbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  canvas_ = new PictureCanvas;
  crop_ = new ToolPanelIconButton(ToolPanelIcons::crop(), [this] {
    if (callbacks_.onCroppingChanged) callbacks_.onCroppingChanged(!state_.cropping);
  });
  confirm_ = new ToolPanelIconButton(AppGlyph::check, [this] {
    if (callbacks_.onConfirmCrop) callbacks_.onConfirmCrop();
  });
  restore_ = new ToolPanelIconButton(ToolPanelIcons::undo(), [this] {
    if (callbacks_.onRestoreOriginal) callbacks_.onRestoreOriginal();
  });
  zoomOut_ = new ToolPanelIconButton(AppGlyph::remove, [this] {
    if (callbacks_.onZoomChanged) callbacks_.onZoomChanged(state_.zoom - 0.25);
  });
  zoomIn_ = new ToolPanelIconButton(AppGlyph::add, [this] {
    if (callbacks_.onZoomChanged) callbacks_.onZoomChanged(state_.zoom + 0.25);
  });
  zoomLabel_ = new QLabel;
  zoomLabel_->setFixedWidth(38);
  zoomLabel_->setAlignment(Qt::AlignCenter);
  zoomLabel_->setFont(appFont(11));
  zoomLabel_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 153);"));
  confirm_->setSelected(true);
  toolbar_ = new ToolPanelToolbar({crop_, confirm_, restore_}, {zoomOut_, zoomLabel_, zoomIn_});
  layout->addWidget(canvas_, 1);
  layout->addWidget(toolbar_);
  auto* panel = new ToolPanel(column);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  setState(state_);
}

void PicturePane::setState(const PicturePaneState& state) {
  state_ = state;
  canvas_->setState(state_, callbacks_.onCropChanged);
  toolbar_->setVisible(!state_.compact);
  const bool hasInput = state_.input.has_value();
  crop_->setSelected(state_.cropping);
  crop_->setButtonEnabled(hasInput);
  confirm_->setVisible(state_.cropping);
  confirm_->setButtonEnabled(state_.cropRect.has_value());
  restore_->setVisible(!state_.cropping && state_.cropApplied);
  zoomOut_->setButtonEnabled(hasInput);
  zoomIn_->setButtonEnabled(hasInput);
  zoomLabel_->setText(QString::number(std::lround(state_.zoom * 100)) + QLatin1Char('%'));
}

}  // namespace app
