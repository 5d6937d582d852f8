#include "app/shared/widgets/tool_window/tool_window_opacity.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

#include "app/shared/widgets/view_environment.h"

namespace app {

double toolWindowEffectiveOpacity(const QWidget* widget) {
  const ViewEnvironment* env = ViewEnvironment::of(widget);
  return env && env->toolWindowOpacity() ? std::clamp(*env->toolWindowOpacity(), 0.0, 1.0) : 1.0;
}

ToolWindowVisualOpacity::ToolWindowVisualOpacity(QWidget* child)
    : QObject(child), child_(child), effect_(new QGraphicsOpacityEffect(child)) {
  child->setGraphicsEffect(effect_);
  child->installEventFilter(this);
  refresh();
}

bool ToolWindowVisualOpacity::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_ && (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange))
    refresh();
  return false;
}

void ToolWindowVisualOpacity::refresh() {
  const double opacity = toolWindowEffectiveOpacity(child_);
  // An opaque child paints without the effect's off-screen pass.
  effect_->setEnabled(opacity < 1.0);
  effect_->setOpacity(opacity);
}

}  // namespace app
