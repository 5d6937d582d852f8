#include "app/shared/widgets/annotation/sticky_delete_button.h"

namespace app {

QPushButton* createStickyDeleteButton(QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("×"), parent);
  button->setAccessibleName(QStringLiteral("删除便签"));
  button->setFixedSize(24, 24);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::NoFocus);
  button->setStyleSheet(QStringLiteral(
      "QPushButton{background:#BB3E48;color:white;border:none;border-radius:12px;font-size:15px;font-weight:600;}"));
  button->hide();
  return button;
}

}  // namespace app
