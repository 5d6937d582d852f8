#pragma once

#include <QWidget>

#include <optional>

#include "app/core/foundation/values/tool_input.h"
#include "app/features/annotation/shared_annotation_canvas.h"

namespace app {

class ToolInputPreview;

// The input's picture with the shared canvas over it, both given the image's pixel size scaled
// to fit the area (whole image visible, aspect kept, centred); without a size they fill the area.
class AnnotationEditorCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit AnnotationEditorCanvas(QWidget* parent = nullptr);

  void setInput(const std::optional<ToolInput>& input, SharedAnnotationCanvasInputs inputs);
  SharedAnnotationCanvas* surface() const { return surface_; }
  ToolInputPreview* preview() const { return preview_; }
  // Where the image lies in this widget.
  QRect imageArea() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  std::optional<QSize> imageSize_;
  ToolInputPreview* preview_;
  SharedAnnotationCanvas* surface_;
};

}  // namespace app
