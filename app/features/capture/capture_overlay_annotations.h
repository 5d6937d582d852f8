#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRgb>

#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/color_sample.h"
#include "app/core/annotation/document/annotation_document.h"
#include "app/core/annotation/sticky_template_catalog.h"
#include "app/features/capture/annotation_color_picker_request.h"

namespace platform {
class PreferenceStore;
}

namespace app {

struct CaptureOverlayAnnotationsDependencies {
  platform::PreferenceStore* prefs = nullptr;  // custom colours and recent templates
  std::function<void(const QString&)> notify;  // a success notice on the overlay
  // Opens the full-screen colour picker over the overlay.
  std::function<void(AnnotationColorPickerRequest)> pickColor;
  // The colour palette's samples, oldest first.
  std::function<QCoro::Task<QList<ColorSample>>()> paletteSamples;
  // Lets the user choose, crop and store a picture; its stored path, or none.
  std::function<QCoro::Task<std::optional<QString>>()> chooseStickyImage;
  std::function<qint64()> nowMicros;
};

// The marks of one capture with undo and redo, the tool and its style for new marks, the
// selected mark, the context bar's state and the colours and templates it offers. Every change
// is announced with changed(); nothing of the marks or styles outlives the overlay.
class CaptureOverlayAnnotations : public QObject {
  Q_OBJECT

 public:
  explicit CaptureOverlayAnnotations(CaptureOverlayAnnotationsDependencies dependencies, QObject* parent = nullptr);

  // State.
  const AnnotationDocument& document() const { return document_; }
  const QList<Mark>& marks() const { return document_.marks(); }
  const MarkHistory& history() const { return document_.history(); }
  const std::optional<QString>& activeToolId() const { return activeToolId_; }
  bool markSelectionMode() const { return markSelectionMode_; }
  const std::optional<QString>& selectedMarkId() const { return document_.selectedId(); }
  bool contextBarOpen() const { return contextBarOpen_; }
  const std::optional<QString>& openStyleModuleId() const { return openStyleModuleId_; }
  bool stickyTextSettings() const { return stickyTextSettings_; }
  const QList<StickyTemplateOption>& recentStickyTemplates() const { return recentStickyTemplates_; }
  const QList<QRgb>& customColors() const { return customColors_; }
  const QList<ColorSample>& colorHistory() const { return colorHistory_; }
  bool colorHistoryLoading() const { return colorHistoryLoading_; }
  const MarkStyle& toolStyle(MarkType type) const { return toolStyles_.at(type); }

  // The kind and style the context bar edits, and the selected mark.
  std::optional<MarkType> annotationType() const;
  std::optional<MarkStyle> currentAnnotationStyle() const;
  const Mark* selectedMark() const;

  // Tools.
  void toggleTool(const QString& toolId);
  // Back to selecting: no tool, no mark-selection mode (editing a pinned region).
  void leaveTools();

  // Marks.
  void addMark(const Mark& mark);
  void selectMark(const std::optional<Mark>& mark);
  void deleteSelectedMark();
  void updateMarkText(const QString& id, const QString& text);
  void updateAnnotationStyle(const MarkStyle& style);
  void undo();
  void redo();

  // Context bar.
  void setOpenStyleModule(std::optional<QString> id);
  void setStickyTextSettings(bool text);

  // Colours.
  void startColorPicking(bool textColor);
  void applyPickedColor(QRgb color, bool textColor);
  void rememberCustomColor(QRgb color);
  void deleteCustomColor(QRgb color);
  void loadCustomColors();
  QCoro::Task<void> loadColorHistory();
  void applyHistoryColor(const ColorSample& sample, bool textColor);

  // Sticky templates.
  void loadRecentStickyTemplates();
  void rememberStickyTemplate(const StickyTemplateOption& option);
  void deleteStickyTemplateRecent(const StickyTemplateOption& option);
  QCoro::Task<void> pickStickyImage();

 signals:
  void changed();

 private:
  void applyColorToStyle(QRgb color, bool textColor);

  CaptureOverlayAnnotationsDependencies d_;
  AnnotationDocument document_;
  std::map<MarkType, MarkStyle> toolStyles_;
  std::optional<QString> activeToolId_;
  bool markSelectionMode_ = false;
  bool contextBarOpen_ = false;
  std::optional<QString> openStyleModuleId_;
  bool stickyTextSettings_ = false;
  QList<StickyTemplateOption> recentStickyTemplates_;
  QList<QRgb> customColors_;
  QList<QRgb> customColorsKnown_;  // what the store held when this overlay last read or wrote it
  QList<ColorSample> colorHistory_;
  bool colorHistoryLoading_ = false;
};

}  // namespace app
