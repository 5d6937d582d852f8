#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_window_page.h"

namespace app {

// An image of a chat reply edited in a dialog: a private editor on that one image, which never
// reads or writes the editor's saved session, shown by pages in their dialog mode (no window
// actions, no tab, no picked screen colours; Escape closes no window). Lives as long as its dialog.
class AnnotationReplyImageEditor {
 public:
  // `shared` gives what every editor page uses (preferences, sticky pictures, clipboard, files,
  // main-window calls, history saves); its controller, exporter, tab and colour samples are not read.
  AnnotationReplyImageEditor(const ToolInput& image, AnnotationEditorPageDependencies shared);

  AnnotationEditorController& controller() { return controller_; }
  // The editor's view for the dialog; the dialog owns it.
  AnnotationEditorWindowPage* createPage(QWidget* parent = nullptr);
  // Writes the edited image as a new PNG file in the private temporary folder and gives it as the
  // image's next revision: same asset id, kind and size. Throws what went wrong.
  QCoro::Task<ToolInput> exportEdited();

 private:
  ToolInput image_;
  AnnotationEditorPageDependencies shared_;
  AnnotationEditorController controller_;
  AnnotationEditorExportService exporter_;
};

}  // namespace app
