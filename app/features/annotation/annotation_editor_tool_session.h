#pragma once

#include <functional>
#include <memory>

#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_window_page.h"
#include "app/shared/tool_session/tool_session.h"
#include "common/lifetime.h"

namespace app {

class ImageOutputStore;

// The annotation editor of a tool-group window's engine: its one controller, export and picture
// cache, reached by the window's snapshots, transfers and the agent's messages alike.
class AnnotationEditorToolSession : public ToolSession {
 public:
  using MainInvoke = MainWindowInvoke;

  AnnotationEditorToolSession(Prefs* prefs, ImageOutputStore* output, QString stickyAssetRoot, MainInvoke invokeMain);

  ToolSessionSnapshot exportSession() const override;
  // Throws common::JsonTypeError (or MarkMapFormatError) for a mistyped map; nothing then changes.
  void restoreSession(const ToolSessionSnapshot& snapshot) override;
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer) override;
  // The transfer taken as acceptTransfer takes it, with what became of the work it replaced.
  QCoro::Task<TransferPreservation> preserveAndAcceptTransfer(ToolTransfer transfer);
  // The agent's "annotationEditor.*" messages; a picked global colour reaches the page's notifier
  // before the window answers it.
  void addMessages(MessageRegistry& registry) override;
  QCoro::Task<void> flush() override;

  AnnotationEditorController& controller() { return controller_; }
  AnnotationEditorExportService& exporter() { return exporter_; }
  StickyTemplateImageCache& stickyImages() { return stickyImages_; }
  ColorSampleNotifier& colorSamples() { return colorSamples_; }
  // A save into the main window's history, as "history.saveRequested".
  AnnotationHistorySave historySave() const;
  const MainInvoke& invokeMain() const { return invokeMain_; }
  Prefs* prefs() const { return prefs_; }

 private:
  Prefs* prefs_;
  MainInvoke invokeMain_;
  AnnotationEditorController controller_;
  StickyTemplateImageCache stickyImages_;
  AnnotationEditorExportService exporter_;
  ColorSampleNotifier colorSamples_;
  common::Lifetime lifetime_;  // last: it ends first
};

}  // namespace app
