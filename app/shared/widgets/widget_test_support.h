#pragma once

// Helpers of the widget tests: one QApplication, windows in a chosen look, pixel probes.

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <memory>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "app/shared/widgets/view_environment.h"

namespace app::testing {

inline QApplication& testApp() {
  static int argc = 1;
  static char name[] = "widgets_test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt tears down its own globals at exit.
  static QApplication* instance = new QApplication(argc, argv);
  return *instance;
}

inline AppTheme lookFor(bool dark, const QString& themeId = QStringLiteral("deep_space_blue")) {
  return AppThemeResolver::resolve(AppDarkPalette::blue, dark ? AppThemeMode::dark : AppThemeMode::light,
                                   PlatformBrightness::light, themeId);
}

// A shown top-level window with its own environment.
struct TestWindow {
  explicit TestWindow(QSize size = {800, 600}, bool dark = false) : widget((testApp(), std::make_unique<QWidget>())) {
    env = new ViewEnvironment(widget.get(), lookFor(dark));
    setPageColor();
    widget->resize(size);
    widget->show();
    QApplication::processEvents();
  }
  // The window shows the look's page colour, as the shell does.
  void setPageColor() {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(appColors(env->theme()).bg.page));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  }
  void setDark(bool dark) {
    env->setTheme(lookFor(dark));
    setPageColor();
  }
  QWidget* operator->() const { return widget.get(); }
  QWidget* get() const { return widget.get(); }

  std::unique_ptr<QWidget> widget;
  ViewEnvironment* env = nullptr;
};

inline QColor pixelAt(QWidget* widget, QPoint at) {
  const QImage image = widget->grab().toImage();
  const double dpr = image.devicePixelRatio();
  return image.pixelColor(int(at.x() * dpr), int(at.y() * dpr));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace app::testing
