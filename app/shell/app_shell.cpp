#include "app/shell/app_shell.h"

#include <QPainter>

#include "app/shared/widgets/view_environment.h"
#include "app/shell/title_bar.h"

namespace app {

AppShell::AppShell(QWidget* child, platform::WindowManager* windowManager, QWidget* parent)
    : QWidget(parent), titleBar_(new TitleBar(QStringLiteral("Tolvane"), windowManager, this)), child_(child) {
  if (child_) child_->setParent(this);
  relayout();
}

void AppShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(colorsOf(this).bg.page));
}

void AppShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void AppShell::relayout() {
  titleBar_->setGeometry(0, 0, width(), TitleBar::kHeight);
  if (!child_) return;
  const int w = std::min(width(), kMaxContentWidth);
  child_->setGeometry((width() - w) / 2, TitleBar::kHeight, w, std::max(0, height() - TitleBar::kHeight));
}

}  // namespace app
