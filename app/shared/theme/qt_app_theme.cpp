#include "app/shared/theme/qt_app_theme.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"

namespace app {
namespace {

QColor color(QRgb argb) { return QColor::fromRgba(argb); }
QString css(QRgb argb) {
  const QColor c = QColor::fromRgba(argb);
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
// Style sheets take whole pixels; a fractional border is drawn at the next one up.
int pixels(double width) { return int(std::ceil(width)); }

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
    p.setColor(group, QPalette::Highlight, color(theme.textField.selection));
    p.setColor(group, QPalette::HighlightedText, color(theme.textField.selectedText));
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
  // A tooltip takes the style sheet of the widget it is shown for, and so this window's look.
  const QString sheet = tooltipStyleSheet(theme);
  if (root->styleSheet() != sheet) root->setStyleSheet(sheet);
}

QString textFieldStyleSheet(const AppTheme& theme, int rightRoom) {
  const TextFieldStyle& f = theme.textField;
  const int idle = pixels(f.borderWidth), focus = pixels(f.focusBorderWidth);
  // The focused border is thicker: its padding gives the difference back so the text stays put.
  auto rule = [&](const QString& selector, QRgb border, int width) {
    const int inset = pixels(f.focusBorderWidth) - width;
    return QStringLiteral("%1 { background: transparent; color: %2; border: %3px solid %4; border-radius: %5px; "
                          "padding: %6px %7px %6px %8px; selection-background-color: %9; selection-color: %10; }")
        .arg(selector, css(f.text))
        .arg(width)
        .arg(css(border))
        .arg(int(std::lround(f.radius)))
        .arg(f.paddingVertical + inset)
        .arg(f.paddingHorizontal + rightRoom + inset)
        .arg(f.paddingHorizontal + inset)
        .arg(css(f.selection), css(f.selectedText));
  };
  return rule(QStringLiteral("QLineEdit"), f.border, idle) + rule(QStringLiteral("QLineEdit:focus"), f.focusBorder, focus);
}

QString tooltipStyleSheet(const AppTheme& theme) {
  const AppColorsScheme& c = appColors(theme);
  return QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 4px 8px; "
                        "font-size: 12px; }")
      .arg(css(c.text.body), css(c.bg.elevated), css(c.border.normal));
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
