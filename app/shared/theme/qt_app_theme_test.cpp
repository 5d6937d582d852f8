// The Qt side of the theme: tooltips and text fields in the window's look.
#include "app/shared/theme/qt_app_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include "app/core/foundation/theme/app_theme_resolver.h"

namespace app {
namespace {

AppTheme look(AppThemeMode mode, const QString& id = QStringLiteral("deep_space_blue")) {
  return AppThemeResolver::resolve(AppDarkPalette::blue, mode, PlatformBrightness::light, id);
}

QWidget* shownTip() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) return w;
  return nullptr;
}

bool near(const QColor& a, QRgb b, int tolerance = 8) {
  return std::abs(a.red() - qRed(b)) <= tolerance && std::abs(a.green() - qGreen(b)) <= tolerance &&
         std::abs(a.blue() - qBlue(b)) <= tolerance;
}

TEST(QtAppThemeTest, TooltipsTakeTheWindowsLook) {
  for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
    const AppTheme theme = look(mode, QStringLiteral("morning_pine"));
    QWidget window;
    auto* child = new QWidget(&window);
    child->resize(100, 40);
    applyQtTheme(&window, theme);
    window.resize(200, 100);
    window.show();
    QToolTip::showText(child->mapToGlobal(QPoint(10, 10)), QStringLiteral("自定义工具窗口不透明度"), child);
    ASSERT_TRUE(QTest::qWaitFor([] { return shownTip() != nullptr; }, 2000));
    const QImage tip = shownTip()->grab().toImage();
    // Inside the border: the raised surface colour, not Qt's yellow.
    EXPECT_TRUE(near(tip.pixelColor(3, tip.height() / 2), theme.colors->bg.elevated))
        << tip.pixelColor(3, tip.height() / 2).name().toStdString();
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return shownTip() == nullptr; }, 2000));
  }
}

TEST(QtAppThemeTest, ASelectedValueIsDrawnInTheTextColourOnTheSoftFill) {
  const AppTheme theme = look(AppThemeMode::light);
  QWidget window;
  applyQtTheme(&window, theme);
  auto* field = new QLineEdit(QStringLiteral("88888888"), &window);
  field->setStyleSheet(textFieldStyleSheet(theme));
  window.resize(300, 80);
  field->setGeometry(10, 10, 280, 50);
  window.show();
  field->setFocus();
  field->selectAll();
  QApplication::processEvents();
  const QImage image = field->grab().toImage();
  // Inside the selection: the fill, and glyph pixels dark like the text colour, never white.
  int dark = 0, white = 0;
  for (int x = 16; x < 60; ++x) {
    for (int y = 10; y < 40; ++y) {
      const QColor c = image.pixelColor(x, y);
      dark += c.lightness() < 100;
      white += c.lightness() > 250;
    }
  }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(white, 0);
  // The selection is marked: the fill behind the value stands out from the empty end of the field.
  QColor fill;
  for (int x = 16; x < 60 && !fill.isValid(); ++x)
    if (image.pixelColor(x, 25).lightness() > 150) fill = image.pixelColor(x, 25);
  ASSERT_TRUE(fill.isValid());
  EXPECT_FALSE(near(fill, image.pixelColor(250, 25).rgba(), 20)) << fill.name().toStdString();
}

}  // namespace
}  // namespace app
