#include "app/shared/widgets/settings_page_shell.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/shared/widgets/back_bar.h"
#include "app/shared/widgets/back_navigation.h"

namespace app {

SettingsPageShell::SettingsPageShell(QString title, const QList<QWidget*>& children, std::function<void()> onBack,
                                     QWidget* headerActions, QWidget* parent)
    : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 16, 16, 8);
  backBar_ = new BackBar(std::move(title), std::move(onBack), headerActions, header);
  headerLayout->addWidget(backBar_);
  layout->addWidget(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No view gets an automatic scroll bar; the wheel still scrolls.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(16, 0, 16, 16);
  columnLayout->setSpacing(0);
  for (QWidget* child : children) columnLayout->addWidget(child);
  columnLayout->addStretch(1);
  scroll_->setWidget(column_);
  column_->setAutoFillBackground(false);  // setWidget turns it on; the page shows through
  layout->addWidget(scroll_, 1);
  new BackNavigation(this, [bar = backBar_] { bar->goBack(); });
}

}  // namespace app
