#pragma once

#include <QSize>
#include <QString>

#include <functional>

#include "app/core/capture/dock_catalog.h"
#include "app/features/capture/dock/dock_tile.h"

namespace app {

// How one dock item is drawn: its definition (with the hint the dock shows) and the dock's flags.
struct DockButtonState {
  DockItemDefinition definition;
  bool selected = false;
  bool configuring = false;  // a drag source after a long press, and a drop target
  bool compact = false;
  bool showLabels = true;
  bool showKeys = true;
  bool enabled = true;

  bool operator==(const DockButtonState& other) const;
};

// One item of the capture dock: a divider line, or the glyph with its label and key hint rows
// (compact: the glyph alone).
class DockButton : public DockTile {
  Q_OBJECT
 public:
  static QSize boxSize(bool compact, bool divider);

  explicit DockButton(QWidget* parent = nullptr);

  const DockButtonState& state() const { return state_; }
  void setState(DockButtonState state);
  // Called when another item is dropped on this one while configuring.
  void setOnAccept(std::function<void(const QString& dropped)> onAccept);
  QSize sizeHint() const override;

 protected:
  void paintTile(QPainter& painter) override;

 private:
  void applyDragRoles();
  bool isDivider() const { return state_.definition.kind == DockItemKind::separator; }

  DockButtonState state_;
  std::function<void(const QString&)> onAccept_;
  AppIcon icon_;
};

// The parts a normal (not compact) item box is made of; the more button is laid out the same way.
struct DockItemBoxLayout {
  static QRectF glyphBox(QSizeF box, bool compact);
  static QRectF labelRow(QSizeF box);
  static QRectF hintRow(QSizeF box);
  static void paintHighlight(QPainter& painter, const QRectF& box);
  static void paintTexts(QPainter& painter, QSizeF box, const QString& label, const QString& hint);
};

}  // namespace app
