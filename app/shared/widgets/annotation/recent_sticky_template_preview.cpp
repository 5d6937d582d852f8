#include "app/shared/widgets/annotation/recent_sticky_template_preview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// The round red button with a white cross; clicks run the callback.
class RemoveButton : public QWidget {
 public:
  RemoveButton(std::function<void()> onClick, const double* opacity, QWidget* parent)
      : QWidget(parent), onClick_(std::move(onClick)), opacity_(opacity) {
    setFixedSize(RecentStickyTemplatePreview::kButtonSize + 4, RecentStickyTemplatePreview::kButtonSize + 4);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (*opacity_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(*opacity_);
    const QRectF disc(2, 1, RecentStickyTemplatePreview::kButtonSize, RecentStickyTemplatePreview::kButtonSize);
    // Elevation 2: a soft shadow slightly below the disc.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(disc.translated(0, 1.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(QColor::fromRgba(0xFFBB3E48));
    p.drawEllipse(disc);
    const QRectF icon(disc.center() - QPointF(5.5, 5.5), QSizeF(11, 11));
    const QRectF cross = icon.adjusted(2.75, 2.75, -2.75, -2.75);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.topRight(), cross.bottomLeft());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
  const double* opacity_;
};

}  // namespace

RecentStickyTemplatePreview::RecentStickyTemplatePreview(QWidget* preview, std::function<void()> onRemove,
                                                         QWidget* parent)
    : QWidget(parent), preview_(preview), onRemove_(std::move(onRemove)) {
  // The tile is the preview plus room for the part of the button that sticks out.
  const QSize inner = preview_->size();
  preview_->setParent(this);
  preview_->move(0, kButtonOutset + 1);
  button_ = new RemoveButton([this] { if (onRemove_) onRemove_(); }, &opacity_, this);
  button_->move(inner.width() + kButtonOutset - kButtonSize - 2, 0);
  button_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setFixedSize(inner.width() + kButtonOutset + 2, inner.height() + kButtonOutset + 1);
  fade_.setDuration(120);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    opacity_ = value.toDouble();
    button_->update();
  });
}

void RecentStickyTemplatePreview::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void RecentStickyTemplatePreview::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

void RecentStickyTemplatePreview::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  button_->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
  fade_.stop();
  fade_.setStartValue(opacity_);
  fade_.setEndValue(hovered ? 1.0 : 0.0);
  fade_.start();
}

}  // namespace app
