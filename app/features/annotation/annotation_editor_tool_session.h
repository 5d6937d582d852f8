#pragma once

#include <functional>
#include <memory>

#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "app/features/annotation/annotation_editor_export_service.h"
#include "app/features/annotation/annotation_editor_window_page.h"
#include "app/shared/tool_session/tool_session.h"

namespace app {

class ImageOutputStore;

// The annotation editor of a tool-group window's engine: its one controller, export and picture
// cache, reached by the window's snapshots, transfers and the agent's messages alike.
class AnnotationEditorToolSession : public ToolSession {
 public:
  using MainInvoke = std::function<QCoro::Task<common::Json>(DesktopWindowKind, MessageName, common::Json)>;

  AnnotationEditorToolSession(Prefs* prefs, ImageOutputStore* output, QString stickyAssetRoot, MainInvoke invokeMain);

  common::Json exportSession() const override { return controller_.exportSession(); }
  void restoreSession(const common::Json& snapshot) override { controller_.restoreSession(snapshot); }
  QCoro::Task<std::optional<common::Json>> acceptTransfer(ToolTransfer transfer) override;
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
  common::Json selectTool(const common::Json& payload);
  common::Json setColor(const common::Json& payload);
  // Hands the transfer over like any other, then checks that the editor shows its image (and the
  // expected history record) and reports the loaded session; a refusal is a reply with "ok" false.
  // A failed hand-over throws its own error.
  QCoro::Task<common::Json> loadImage(common::Json payload);
  QCoro::Task<common::Json> saveHistory(common::Json payload);
  QCoro::Task<common::Json> exportImage(common::Json payload);
  // A sample that does not read is ignored.
  void takeGlobalSample(const common::Json& payload);

  Prefs* prefs_;
  MainInvoke invokeMain_;
  AnnotationEditorController controller_;
  StickyTemplateImageCache stickyImages_;
  AnnotationEditorExportService exporter_;
  ColorSampleNotifier colorSamples_;
};

}  // namespace app
