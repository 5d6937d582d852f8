#include "platform/plugins/multi_window/sub_window_frame.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace platform {

SubWindowFrame::SubWindowFrame(QWidget* view) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (view) {
    layout->addWidget(view);
    if (!view->size().isEmpty()) resize(view->size());
  }
}

void SubWindowFrame::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closeAccepted();
}

}  // namespace platform
