#include "app/shared/widgets/tool_window/tool_window_frame.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/tool_window/tool_window_palette.h"
#include "app/shared/widgets/artwork.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr QSizeF kArtworkBox{420, 158};
constexpr double kArtworkShare = 0.4;
constexpr double kArtworkOpacity = 0.12;

// The artwork over the content; the pointer passes through it.
class ArtworkLayer : public QWidget {
 public:
  explicit ArtworkLayer(ToolWindowFrame* frame) : QWidget(frame), frame_(frame) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const QString artwork = frame_->artworkPath();
    if (artwork.isEmpty()) return;
    const QImage image = Artwork::renderFitted(artwork, ToolWindowFrame::artworkBoxFor(size()), devicePixelRatioF());
    if (image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), ToolWindowFrame::kRadius - 1, ToolWindowFrame::kRadius - 1);
    p.setClipPath(clip);
    p.setOpacity(kArtworkOpacity);
    const QSizeF logical = QSizeF(image.size()) / image.devicePixelRatio();
    p.drawImage(QRectF(QPointF(width() - logical.width(), height() - logical.height()), logical), image);
  }

 private:
  ToolWindowFrame* frame_;
};

}  // namespace

ToolWindowFrame::ToolWindowFrame(QWidget* child, bool framed, QWidget* parent)
    : QWidget(parent), child_(child), framed_(framed) {
  child_->setParent(this);
  if (framed_) {
    setAttribute(Qt::WA_TranslucentBackground);
    artwork_ = new ArtworkLayer(this);
    artwork_->raise();
  }
  place();
}

QString ToolWindowFrame::artworkPath() const {
  if (!framed_) return {};
  const AppTheme& theme = themeOf(this);
  if (theme.artwork) {
    const auto& art = theme.brightness == PlatformBrightness::dark ? theme.artwork->peekingDark : theme.artwork->peekingLight;
    return art.value_or(QString());
  }
  return appThemeChrome(theme).peekingArtwork.value_or(QString());
}

QSizeF ToolWindowFrame::artworkBoxFor(QSizeF size) {
  return {std::min(kArtworkBox.width(), size.width() * kArtworkShare),
          std::min(kArtworkBox.height(), size.height() * kArtworkShare)};
}

void ToolWindowFrame::place() {
  // The content sits 1 px inside the border.
  child_->setGeometry(framed_ ? rect().adjusted(1, 1, -1, -1) : rect());
  if (artwork_) artwork_->setGeometry(child_->geometry());
}

void ToolWindowFrame::resizeEvent(QResizeEvent*) {
  place();
  fitWindowShape();
}

void ToolWindowFrame::showEvent(QShowEvent*) { fitWindowShape(); }

void ToolWindowFrame::fitWindowShape() {
  if (!framed_ || seeThrough_.needsNoShape()) return;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  seeThrough_.fitShape(shape);
}

void ToolWindowFrame::paintEvent(QPaintEvent*) {
  if (!framed_) return;
  const ToolWindowPalette palette = ToolWindowPalette::of(themeOf(this));
  const double opacity = toolWindowEffectiveOpacity(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor surface = QColor::fromRgba(palette.surface);
  surface.setAlphaF(float(opacity));  // set, not multiplied
  p.setPen(QPen(QColor::fromRgba(palette.frameBorder), 1));
  p.setBrush(surface);
  p.drawRoundedRect(box, kRadius, kRadius);
}

}  // namespace app
