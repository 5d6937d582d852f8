#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/annotation/mark.h"
#include "app/core/capture/capture_image_mapping.h"
#include "app/core/settings/hotkey_descriptor.h"

namespace app {

class CaptureController;
class ColorRail;
class DisplayControl;
class OverlayTopBar;
class Prefs;
class SelectionLayer;
class SettingsController;
class ShortcutBar;
struct CaptureState;

// The page over the whole virtual desktop while a capture is in its overlay phase: the frozen
// desktop, the selection and drawing layer, the chrome, the keyboard and the ways out (confirm,
// cancel, save).
class CaptureOverlayPage : public QWidget {
  Q_OBJECT
 public:
  CaptureOverlayPage(CaptureController& controller, SettingsController* settings, Prefs* prefs,
                     QWidget* parent = nullptr);
  ~CaptureOverlayPage() override;

  const std::optional<QRectF>& selection() const { return selection_; }
  const QList<Mark>& marks() const { return marks_; }
  const std::optional<QString>& activeToolId() const { return activeToolId_; }
  bool moveSelectionHeld() const { return moveSelectionHeld_; }
  SelectionLayer* selectionLayer() const { return layer_; }
  const QImage& sourceImage() const { return sourceImage_; }

  // What a tap on an annotation tool of the dock does: the tool becomes active, or, when it is
  // already active, mark-selection mode takes over.
  void toggleTool(const QString& toolId);
  void setSelection(std::optional<QRectF> selection);
  void addMark(const Mark& mark);

  void confirm();
  void cancel();
  QCoro::Task<void> saveSelection();
  void showToast(const QString& message, bool error = false);
  CaptureImageMapping mapping() const;
  ColorRail* colorRail() const { return rail_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool onKey(const HotkeyKeyEvent& key, const QList<LogicalKey>& held, int qtKey);
  bool matches(const QString& actionId, const HotkeyKeyEvent& key, const QList<LogicalKey>& held) const;
  QList<LogicalKey> heldKeys(const QKeyEvent& event) const;
  void onState(const CaptureState& state);
  void loadImage(const QString& path);
  QCoro::Task<void> loadImageFromFile(QString path);
  void pushLayer();
  void layoutChrome();
  void selectMark(std::optional<Mark> mark);
  void deleteSelectedMark();
  void updateMarkText(const QString& id, const QString& text);
  void pushUndo();
  // The colour rail shows while the pointer is inside the selection, until it is closed.
  void updateRail();

  CaptureController& controller_;
  SettingsController* settings_;
  Prefs* prefs_;
  SelectionLayer* layer_;
  OverlayTopBar* topBar_;
  ShortcutBar* shortcutBar_;
  DisplayControl* displayControl_ = nullptr;
  ColorRail* rail_ = nullptr;
  bool railClosed_ = false;

  QImage sourceImage_;  // the frozen desktop (also the pixels marks read)
  QString sourcePath_;
  bool frameReadyNotified_ = false;
  bool firstFrameHandled_ = false;

  std::optional<QRectF> selection_;
  QPointF cursorPosition_;
  QList<Mark> marks_;
  QList<QList<Mark>> undoStack_;
  QList<QList<Mark>> redoStack_;
  std::map<MarkType, MarkStyle> toolStyles_;
  std::optional<QString> activeToolId_;
  int polylineFinishRequests_ = 0;
  bool polylineDraftActive_ = false;
  bool markSelectionMode_ = false;
  std::optional<QString> selectedMarkId_;
  bool moveSelectionHeld_ = false;
  QSet<int> heldKeys_;  // non-modifier keys down, by Qt key
  std::pair<int, quint64> lastRelease_{0, 0};
  QList<QPointer<QWidget>> keyRoutes_;  // ancestors whose key events the page takes
};

}  // namespace app
