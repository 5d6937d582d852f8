#include "app/shared/widgets/empty_state_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "app/shared/widgets/accessibility.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

// The artwork's own colours, darkened by the 0.72 colour matrix (alpha kept).
QColor art(QRgb rgb, double alpha = 1.0) {
  QColor c = QColor::fromRgb(rgb);
  return QColor::fromRgbF(float(c.redF() * 0.72), float(c.greenF() * 0.72), float(c.blueF() * 0.72), float(alpha));
}

// Draws its one child at the window's tool-window opacity.
class ToolWindowOpacityLayer : public QWidget {
 public:
  explicit ToolWindowOpacityLayer(QWidget* child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    effect_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect_);
  }
  double opacity() const { return effect_->opacity(); }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Polish) {
      const ViewEnvironment* env = ViewEnvironment::of(this);
      effect_->setOpacity(env && env->toolWindowOpacity() ? std::clamp(*env->toolWindowOpacity(), 0.0, 1.0) : 1.0);
    }
    return QWidget::event(event);
  }

 private:
  QGraphicsOpacityEffect* effect_;
};

}  // namespace

EmptyBoxAnimation::EmptyBoxAnimation(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(int(std::lround(size)), int(std::lround(size)));
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QString::fromUtf8(EmptyStateView::kLabel));
  markAccessibleImage(this);
  loop_.setStartValue(0.0);
  loop_.setEndValue(1.0);
  loop_.setDuration(kDurationMs);
  loop_.setLoopCount(-1);
  connect(&loop_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    frame_ = v.toDouble();
    update();
  });
}

void EmptyBoxAnimation::startLooping() {
  if (isRunning()) return;
  if (loop_.state() == QAbstractAnimation::Paused) loop_.resume();
  else loop_.start();
}

void EmptyBoxAnimation::stopLooping() {
  // Pausing keeps the frame reached; the next hover continues from it.
  if (isRunning()) loop_.pause();
}

void EmptyBoxAnimation::paintFrame(QPainter& painter, const QRectF& box, double frame) {
  const double s = std::min(box.width(), box.height());
  const QPointF o = box.topLeft() + QPointF((box.width() - s) / 2, (box.height() - s) / 2);
  auto P = [&](double x, double y) { return o + QPointF(x * s, y * s); };
  const double wave = std::sin(2 * std::numbers::pi * frame);
  const double bob = std::abs(std::sin(std::numbers::pi * frame * 2));

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  // Ground shadow, a little smaller while the box lifts.
  painter.setBrush(art(0x8C97B0, 0.28));
  const double shadowW = 0.58 - 0.04 * bob;
  painter.drawEllipse(QRectF(P(0.5 - shadowW / 2, 0.84), QSizeF(shadowW * s, 0.07 * s)));

  const double lift = -0.02 * bob;
  // Back wall seen through the opening.
  QPainterPath inside;
  inside.moveTo(P(0.24, 0.47 + lift));
  inside.lineTo(P(0.76, 0.47 + lift));
  inside.lineTo(P(0.72, 0.55 + lift));
  inside.lineTo(P(0.28, 0.55 + lift));
  inside.closeSubpath();
  painter.setBrush(art(0xB07A45));
  painter.drawPath(inside);

  // Something peeks out of the box and sinks back.
  const double peek = 0.5 + 0.5 * wave;
  painter.setBrush(art(0x9FB4FF));
  painter.drawRoundedRect(QRectF(P(0.43, 0.40 - 0.08 * peek + lift), QSizeF(0.14 * s, 0.14 * s)), 0.03 * s, 0.03 * s);

  // Front face.
  QPainterPath front;
  front.moveTo(P(0.24, 0.52 + lift));
  front.lineTo(P(0.76, 0.52 + lift));
  front.lineTo(P(0.72, 0.86 + lift));
  front.lineTo(P(0.28, 0.86 + lift));
  front.closeSubpath();
  painter.setBrush(art(0xF2BE7F));
  painter.drawPath(front);
  painter.setBrush(art(0xE0A866));
  painter.drawRect(QRectF(P(0.27, 0.62 + lift), QSizeF(0.46 * s, 0.045 * s)));

  // Flaps hinge on the opening's top corners and swing outwards.
  const double open = 34 + 16 * wave;
  auto flap = [&](QPointF hinge, double direction) {
    painter.save();
    painter.translate(hinge);
    painter.scale(direction, 1);
    painter.rotate(open);
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(-0.21 * s, 0);
    path.lineTo(-0.19 * s, -0.085 * s);
    path.lineTo(0, -0.085 * s);
    path.closeSubpath();
    painter.setBrush(art(0xE8AE6C));
    painter.drawPath(path);
    painter.restore();
  };
  flap(P(0.24, 0.52 + lift), 1);
  flap(P(0.76, 0.52 + lift), -1);

  // A spark rises off the box as the flaps open.
  painter.setBrush(art(0xFFD66B, 0.35 + 0.65 * peek));
  const QPointF star = P(0.68, 0.26 - 0.05 * peek);
  const double r = (0.035 + 0.015 * peek) * s;
  QPainterPath spark;
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::numbers::pi / 4;
    const double rr = i % 2 == 0 ? r : r * 0.35;
    const QPointF p = star + QPointF(std::cos(a) * rr, std::sin(a) * rr);
    if (i == 0) spark.moveTo(p);
    else spark.lineTo(p);
  }
  spark.closeSubpath();
  painter.drawPath(spark);
  painter.restore();
}

void EmptyBoxAnimation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintFrame(painter, QRectF(rect()), frame_);
}

EmptyStateView::EmptyStateView(double size, std::function<QWidget*(QWidget* animation)> wrapAnimation, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addStretch(1);
  hoverRegion_ = new QWidget(this);
  hoverRegion_->setObjectName(QStringLiteral("empty-state-hover-region"));
  hoverRegion_->setAttribute(Qt::WA_Hover);
  hoverRegion_->setFixedSize(int(std::lround(size)), int(std::lround(size)));
  auto* regionLayout = new QVBoxLayout(hoverRegion_);
  regionLayout->setContentsMargins(0, 0, 0, 0);
  animation_ = new EmptyBoxAnimation(size);
  QWidget* shown = wrapAnimation ? wrapAnimation(animation_) : nullptr;
  regionLayout->addWidget(shown ? shown : animation_);
  hoverRegion_->installEventFilter(this);
  column->addWidget(hoverRegion_, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  label_ = new TextBlock(QString::fromUtf8(kLabel), appFont(14, 600),
                         [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.placeholder); }, this);
  label_->setWrap(false);
  label_->setAlignment(Qt::AlignCenter);
  column->addWidget(label_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

bool EmptyStateView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hoverRegion_) {
    if (event->type() == QEvent::Enter) {
      hovered_ = true;
      animation_->startLooping();
    } else if (event->type() == QEvent::Leave) {
      hovered_ = false;
      animation_->stopLooping();
    }
  }
  return QWidget::eventFilter(watched, event);
}

ToolWindowEmptyState::ToolWindowEmptyState(double size, QWidget* parent)
    : EmptyStateView(size, [](QWidget* animation) { return new ToolWindowOpacityLayer(animation); }, parent) {}

double ToolWindowEmptyState::animationOpacity() const {
  auto* layer = static_cast<const ToolWindowOpacityLayer*>(animation()->parentWidget());
  return layer->opacity();
}

}  // namespace app
