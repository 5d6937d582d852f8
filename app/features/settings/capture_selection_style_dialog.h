#pragma once

#include <QFuture>
#include <QList>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/capture/capture_selection_style.h"

namespace app {

class AppDialog;
class CaptureSelectionStylePreview;
class Prefs;
class SettingsController;
class SettingsPageSelect;

// What the style editor uses outside the settings controller.
struct CaptureSelectionServices {
  // A colour picked on the screen; none when the user gives up or no picker is bound.
  std::function<QCoro::Task<std::optional<QRgb>>()> pickColor;
  // The dock's colour samples in palette order (oldest first unless reordered); none: empty.
  std::function<QCoro::Task<QList<QRgb>>()> dockHistory;
  // Where the custom colour history lives; none: the history starts empty and is not kept.
  Prefs* prefs = nullptr;
};

// Edits a copy of the capture frame's style with a live preview; "保存" returns it.
class CaptureSelectionStyleDialog : public QWidget {
  Q_OBJECT

 public:
  CaptureSelectionStyleDialog(CaptureSelectionStyle style, CaptureSelectionServices services,
                              QWidget* parent = nullptr);

  const CaptureSelectionStyle& editedStyle() const { return style_; }
  const QList<QRgb>& customHistory() const { return history_; }
  CaptureSelectionStylePreview* preview() const { return preview_; }
  SettingsPageSelect* lineSelect() const { return line_; }
  SettingsPageSelect* widthSelect() const { return width_; }
  SettingsPageSelect* transparencySelect() const { return transparency_; }
  QWidget* presetDots() const { return presets_; }
  QWidget* customDots() const { return custom_; }

  void setEditedStyle(const CaptureSelectionStyle& style);
  void choosePreset(QRgb color);
  QCoro::Task<void> selectTransparency();
  QCoro::Task<void> pickColor();
  QCoro::Task<void> pickDockHistoryColor();
  // The select's current transparency value: a preset's text or "custom".
  static QString transparencyValue(double transparency);

  static AppDialog* inFrame(CaptureSelectionStyleDialog* editor);

 protected:
  bool event(QEvent* event) override;

 private:
  QCoro::Task<void> loadHistory();
  void adoptPicked(QRgb color);
  void rebuild();
  void rebuildDots();
  QRgb themeSelectionColor() const;

  CaptureSelectionStyle style_;
  CaptureSelectionServices services_;
  QList<QRgb> history_;
  CaptureSelectionStylePreview* preview_;
  SettingsPageSelect* line_;
  SettingsPageSelect* width_;
  SettingsPageSelect* transparency_;
  QWidget* presets_;
  QWidget* custom_;
};

// The dock's colour samples, each ARGB value once where it first appears; a tap closes with that
// colour.
class DockHistoryColorDialog : public QWidget {
  Q_OBJECT

 public:
  explicit DockHistoryColorDialog(const QList<QRgb>& colors, QWidget* parent = nullptr);
  const QList<QRgb>& shownColors() const { return colors_; }
  static AppDialog* inFrame(DockHistoryColorDialog* body);

 private:
  QList<QRgb> colors_;
};

QFuture<std::optional<QRgb>> showDockHistoryColorDialog(QWidget* context, const QList<QRgb>& colors);

// Opens the editor with the stored style and hands a saved result to the controller.
QCoro::Task<void> showCaptureSelectionStyleDialog(QWidget* context, SettingsController& controller,
                                                  CaptureSelectionServices services);

// The appearance page's "截图样式" row.
class CaptureSelectionStyleSetting : public QWidget {
  Q_OBJECT

 public:
  CaptureSelectionStyleSetting(SettingsController& controller, CaptureSelectionServices services,
                               QWidget* parent = nullptr);
  QWidget* customizeButton() const { return button_; }

 private:
  QWidget* button_;
};

}  // namespace app
