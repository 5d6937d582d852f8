#include "app/shared/widgets/settings_section.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/shared/widgets/view_environment.h"

namespace app {

SettingsSection::SettingsSection(const QList<QWidget*>& children, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 16, 16, 8);
  column_->setSpacing(0);
  column_->setAlignment(Qt::AlignTop);
  for (QWidget* child : children) addChild(child);
}

void SettingsSection::addChild(QWidget* child) { column_->addWidget(child); }

void SettingsSection::paintEvent(QPaintEvent*) {
  const AppTheme& theme = themeOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double line = theme.divider.thickness;
  painter.setPen(QPen(QColor::fromRgba(theme.divider.color), line));
  painter.setBrush(QColor::fromRgba(colorsOf(this).bg.card));
  painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
}

SettingsModule::SettingsModule(const QList<QWidget*>& items, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  for (QWidget* item : items) {
    auto* section = new SettingsSection({item}, this);
    sections_ << section;
    column->addWidget(section);
  }
}

}  // namespace app
