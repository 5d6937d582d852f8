#include "app/core/annotation/document/annotation_surface_settings.h"

namespace app {

AnnotationSurfaceSettings AnnotationSurfaceSettings::captureOverlay() {
  return {kCaptureHitTest, 12, true, 4, true, QStringLiteral("标注")};
}

AnnotationSurfaceSettings AnnotationSurfaceSettings::editor() {
  return {kEditorHitTest, 8, false, 2, false, QStringLiteral("文字标注")};
}

}  // namespace app
