#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/core/foundation/messaging/main_window_message_sender.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/core/foundation/values/desktop_window_kind.h"
#include "app/features/annotation/annotation_editor_controller.h"
#include "common/json.h"
#include "platform/plugins/file_selector/file_selector.h"

class QLineEdit;

namespace platform {
class Clipboard;
class WindowManager;
}  // namespace platform

namespace app {

class AnnotationEditorCanvas;
class AnnotationEditorExportService;
class AnnotationEditorToolDock;
class StickyTemplateImageCache;
class ToolWindowActions;
class WindowResizeCorner;

// The latest screen colour the group window was told about; the page listens while it lives.
class ColorSampleNotifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const std::optional<ColorSample>& value() const { return value_; }
  void set(ColorSample sample) {
    value_ = std::move(sample);
    emit changed();
  }
 signals:
  void changed();

 private:
  std::optional<ColorSample> value_;
};

// What the page works with; all of it outlives the page.
struct AnnotationEditorPageDependencies {
  AnnotationEditorController* controller = nullptr;
  AnnotationEditorExportService* exporter = nullptr;
  Prefs* prefs = nullptr;
  StickyTemplateImageCache* stickyImages = nullptr;
  platform::Clipboard* clipboard = nullptr;
  // The window's file dialog; files picked to open are first registered with the main window, so
  // a picture from any folder can be saved to history. None: no image can be picked.
  std::function<QCoro::Task<QStringList>(platform::FileDialogRequest request)> chooseFiles;
  // The window the page's resize corner resizes; none resizes the page's top-level widget.
  platform::WindowManager* windowManager = nullptr;
  // One enveloped call to the main window; the reply's value, or a throw.
  MainWindowInvoke invokeMain;
  // Saves into the main window's history.
  AnnotationHistorySave historySave;
  // A user picture for a sticky note: the stored file's path, or none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>()> chooseStickyImage;
  ColorSampleNotifier* colorSamples = nullptr;
  bool inDialog = false;
  std::optional<QString> tabId;
};

// The annotation editor's screen: the image with its marks on the shared canvas, the tool dock
// with the sequence panel, the style panel of the active tool or selected mark, and the tab's
// action-bar entries. It holds no marks: it watches the controller and turns input into its calls.
class AnnotationEditorWindowPage : public QWidget {
  Q_OBJECT
 public:
  explicit AnnotationEditorWindowPage(AnnotationEditorPageDependencies dependencies, QWidget* parent = nullptr);
  ~AnnotationEditorWindowPage() override;

  AnnotationEditorCanvas* canvas() const { return canvas_; }
  AnnotationEditorToolDock* dock() const { return dock_; }
  QWidget* resizeCorner() const;
  QWidget* stylePanel() const { return stylePanel_; }
  QWidget* sequencePanel() const { return sequencePanel_; }
  bool autoHistory() const { return autoHistory_; }

  // The action-bar entries, as published for the tab.
  struct ActionEntry {
    QString id;
    QString text;
    bool enabled = true;
    bool selected = false;
    std::function<void()> action;
  };
  std::vector<ActionEntry> actionEntries() const;
  void activateTool(std::optional<MarkType> tool);
  void toggleSequenceModule();
  QCoro::Task<void> copyCanvasImage();
  QCoro::Task<void> pickImage();
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void publishActions();
  void selectMarkFromCanvas(std::optional<Mark> mark);
  std::optional<MarkType> styleTarget() const;
  MarkStyle styleForTarget(MarkType type) const;
  void applyEditorStyle(MarkType type, const MarkStyle& style);
  void showStylePanel();
  void removeStylePanel();
  void rebuildStylePanel();
  void showSequencePanel();
  void removeSequencePanel();
  void rebuildSequencePanel();
  void placePanels();
  void setActiveModule(std::optional<QString> module);
  void closePanels();

  void startColorPicking(bool textColor);
  void startSequenceColorPicking();
  void applySequenceColor(QRgb color);
  void applyColorSample(const ColorSample& sample);
  void applyHistoryColor(const ColorSample& sample, bool textColor);
  void rememberCustomColor(QRgb color);
  void deleteCustomColor(QRgb color);
  void rememberStickyTemplate(const StickyTemplateOption& option);
  void deleteStickyTemplateRecent(const StickyTemplateOption& option);
  void setStickyTextSettings(bool value);
  void toggleHistory();

  QCoro::Task<void> requestGlobalColorPicking();
  QCoro::Task<void> loadColorHistory();
  QCoro::Task<void> loadEditorPanelPreferences();
  QCoro::Task<void> saveHistory(AnnotationEditorState state, bool explicitSave);
  QCoro::Task<void> pickStickyImage(MarkType target);
  QCoro::Task<void> setSequenceEnabled(bool enabled);
  ToolWindowActions* windowActions() const;
  void start(QCoro::Task<void> task, const char* what);
  void showNotice(const QString& message, bool error);

  AnnotationEditorPageDependencies d_;
  AnnotationEditorController& controller_;
  AnnotationEditorCanvas* canvas_ = nullptr;
  QWidget* canvasArea_ = nullptr;
  QWidget* emptyState_ = nullptr;
  AnnotationEditorToolDock* dock_ = nullptr;
  WindowResizeCorner* resizeCorner_ = nullptr;
  QPointer<QWidget> stylePanel_;
  QPointer<QWidget> sequencePanel_;
  QLineEdit* sequenceNumber_ = nullptr;
  std::optional<QString> activeModule_;
  bool sequenceModuleOpen_ = false;
  QList<QRgb> customColors_;
  QList<ColorSample> colorHistory_;
  bool loadingColorHistory_ = false;
  bool stickyTextSettings_ = false;
  bool stickyTextSettingsTouched_ = false;
  bool pickingTextColor_ = false;
  bool pickingSequenceColor_ = false;
  int polylineFinishRequest_ = 0;
  bool polylineActive_ = false;
  QList<StickyTemplateOption> stickyTemplateRecents_;
  std::optional<HistoryToolContext> historyContext_;
  std::optional<QString> lastAssetId_;
  std::optional<QString> lastAutoSaveKey_;
  bool autoHistory_ = false;
  bool autoHistoryDecided_ = false;
  bool publishQueued_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
