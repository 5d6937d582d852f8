#include "app/features/annotation/annotation_editor_canvas.h"

#include "app/shared/widgets/tool_window/tool_input_preview.h"

namespace app {

AnnotationEditorCanvas::AnnotationEditorCanvas(QWidget* parent)
    : QWidget(parent), preview_(new ToolInputPreview(std::nullopt, this)), surface_(new SharedAnnotationCanvas(this)) {}

void AnnotationEditorCanvas::setInput(const std::optional<ToolInput>& input, SharedAnnotationCanvasInputs inputs) {
  preview_->setInput(input);
  imageSize_.reset();
  if (input && input->width && input->height && *input->width >= 1 && *input->height >= 1)
    imageSize_ = QSize(int(std::min<std::int64_t>(*input->width, 1 << 20)), int(std::min<std::int64_t>(*input->height, 1 << 20)));
  inputs.imagePath = input ? std::optional(input->path) : std::nullopt;
  inputs.imageSize = imageSize_ ? QSizeF(*imageSize_) : QSizeF();
  place();
  surface_->setInputs(std::move(inputs));
}

QRect AnnotationEditorCanvas::imageArea() const {
  if (!imageSize_) return rect();
  const QSizeF fitted = QSizeF(*imageSize_).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted).toAlignedRect();
}

void AnnotationEditorCanvas::place() {
  const QRect area = imageArea();
  preview_->setGeometry(area);
  surface_->setGeometry(area);
}

void AnnotationEditorCanvas::resizeEvent(QResizeEvent*) { place(); }

}  // namespace app
