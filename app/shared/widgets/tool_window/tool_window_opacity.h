#pragma once

#include <QObject>

class QGraphicsOpacityEffect;
class QWidget;

namespace app {

// The effective tool-window opacity of the window a widget lies in; 1.0 outside a tool window.
double toolWindowEffectiveOpacity(const QWidget* widget);

// Paints `child` at the effective tool-window opacity of its window and follows its changes;
// owned by the child.
class ToolWindowVisualOpacity : public QObject {
 public:
  explicit ToolWindowVisualOpacity(QWidget* child);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  QWidget* child_;
  QGraphicsOpacityEffect* effect_;
};

}  // namespace app
