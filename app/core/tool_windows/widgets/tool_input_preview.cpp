#include "app/core/tool_windows/widgets/tool_input_preview.h"

#include <QImageReader>
#include <QPainter>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

ToolInputPreview::ToolInputPreview(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void ToolInputPreview::setInput(const std::optional<ToolInput>& input) {
  const QString path = input ? input->path : QString();
  if (path == path_ && !path.isNull()) return;
  path_ = path;
  QImageReader reader(path);
  reader.setAutoTransform(false);
  image_ = path.isEmpty() ? QImage() : reader.read();
  update();
}

void ToolInputPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ViewEnvironment* environment = ViewEnvironment::of(this);
  const double opacity = environment ? environment->toolWindowOpacity().value_or(1.0) : 1.0;
  p.fillRect(rect(), QColor(0x0B, 0x0D, 0x12, int(std::lround(255 * std::clamp(opacity, 0.0, 1.0)))));
  if (image_.isNull()) {
    if (path_.isEmpty()) return;
    p.setFont(appFont(14, 600));
    p.setPen(QColor(0xD0, 0xD5, 0xE2));
    p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(kUnavailable));
    return;
  }
  const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, image_);
}

}  // namespace app
