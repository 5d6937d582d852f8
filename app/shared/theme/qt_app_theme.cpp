#include "app/shared/theme/qt_app_theme.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include "app/shared/widgets/app_fonts.h"

namespace app {
namespace {

QColor color(QRgb argb) { return QColor::fromRgba(argb); }

}  // namespace

QPalette qtPaletteFor(const AppTheme& theme) {
  const AppColorsScheme& c = appColors(theme);
  const ThemeControls controls = appThemeControls(theme);
  QPalette p;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    p.setColor(group, QPalette::Window, color(c.bg.page));
    p.setColor(group, QPalette::Base, color(c.bg.card));
    p.setColor(group, QPalette::AlternateBase, color(c.bg.subtle));
    p.setColor(group, QPalette::Button, color(c.bg.muted));
    p.setColor(group, QPalette::ToolTipBase, color(c.bg.elevated));
    p.setColor(group, QPalette::ToolTipText, color(c.text.body));
    p.setColor(group, QPalette::WindowText, color(disabled ? controls.disabled : c.text.primary));
    p.setColor(group, QPalette::Text, color(disabled ? controls.disabled : c.text.body));
    p.setColor(group, QPalette::ButtonText, color(disabled ? controls.disabled : c.text.body));
    p.setColor(group, QPalette::BrightText, color(c.text.onPrimary));
    p.setColor(group, QPalette::PlaceholderText, color(c.text.placeholder));
    p.setColor(group, QPalette::Highlight, color(theme.primary));
    p.setColor(group, QPalette::HighlightedText, color(c.text.onPrimary));
    p.setColor(group, QPalette::Link, color(c.brand.primary));
    p.setColor(group, QPalette::Mid, color(c.divider.normal));
    p.setColor(group, QPalette::Light, color(c.bg.elevated));
    p.setColor(group, QPalette::Dark, color(c.border.normal));
  }
  return p;
}

void applyQtTheme(QWidget* root, const AppTheme& theme) {
  root->setPalette(qtPaletteFor(theme));
  root->setFont(appFont(theme.bodyMedium.size, theme.bodyMedium.weight.value_or(400)));
}

void AppScrollBehavior::apply(QAbstractScrollArea* area) {
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AppScrollBehavior::applyToTree(QWidget* root) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(root)) apply(area);
  for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) apply(area);
}

}  // namespace app
