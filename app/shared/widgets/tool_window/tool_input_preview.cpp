#include "app/shared/widgets/tool_window/tool_input_preview.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "app/core/tool_windows/coordinator/tool_window_appearance.h"
#include "app/shared/widgets/tool_window/tool_window_opacity.h"
#include "app/shared/widgets/app_fonts.h"

namespace app {
namespace {

constexpr double kRadius = 10;
constexpr QRgb kFrameFill = 0xFF111318;
constexpr QRgb kEmptyFill = 0xFF181B21;

}  // namespace

ToolInputPreview::ToolInputPreview(std::optional<ToolInput> input, QWidget* parent)
    : QWidget(parent), input_(std::move(input)) {}

void ToolInputPreview::setInput(std::optional<ToolInput> input) {
  input_ = std::move(input);
  update();
}

const QImage& ToolInputPreview::image() const {
  const QString path = input_ ? input_->path : QString();
  const QFileInfo file(path);
  const QDateTime stamp = file.lastModified();
  if (path != decodedPath_ || stamp != decodedStamp_) {
    decodedPath_ = path;
    decodedStamp_ = stamp;
    decoded_ = path.isEmpty() ? QImage() : QImageReader(path).read();
  }
  return decoded_;
}

std::optional<QString> ToolInputPreview::emptyText() const {
  if (!input_) return QString();
  // Checked on every paint: the file can go while the preview shows.
  if (input_->path.isEmpty() || !QFileInfo(input_->path).isFile()) return QStringLiteral("图片文件不可用");
  if (image().isNull()) return QStringLiteral("图片无法解码");
  return std::nullopt;
}

void ToolInputPreview::paintEvent(QPaintEvent*) {
  const double opacity = toolWindowEffectiveOpacity(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, kRadius, kRadius);
  p.fillPath(clip, toolWindowBackgroundWithOpacity(QColor::fromRgba(kFrameFill), opacity));
  p.save();
  p.setClipPath(clip);
  const std::optional<QString> empty = emptyText();
  if (empty) {
    p.fillRect(rect(), toolWindowBackgroundWithOpacity(QColor::fromRgba(kEmptyFill), opacity));
    if (!empty->isEmpty()) {
      QColor ink(Qt::white);
      ink.setAlphaF(0.54f);
      p.setPen(ink);
      p.setFont(appFont(12));
      p.drawText(QRectF(rect()).adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, *empty);
    }
  } else {
    const QImage& picture = image();
    const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.setOpacity(opacity);
    p.drawImage(target, picture);
  }
  p.restore();
  QColor border(Qt::white);
  border.setAlphaF(0.12f);
  p.setPen(QPen(border, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, kRadius, kRadius);
}

}  // namespace app
