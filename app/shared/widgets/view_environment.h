#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/theme/app_theme.h"

namespace app {

// What the views of one window read from their surroundings: the application theme, whether the
// desktop asks for no animations and how to navigate to a route. A window
// root creates one; every widget below it finds it with of(). A change sends changedEventType()
// to every widget of the tree and repaints it.
class ViewEnvironment : public QObject {
  Q_OBJECT

 public:
  explicit ViewEnvironment(QWidget* root, AppTheme theme = defaultTheme());
  ~ViewEnvironment() override;

  // The environment of the nearest ancestor (or the widget itself) that carries one.
  static ViewEnvironment* of(const QWidget* widget);
  static QEvent::Type changedEventType();
  // The light look of the default theme: what a widget outside any environment paints with.
  static const AppTheme& defaultTheme();

  QWidget* root() const { return root_; }
  const AppTheme& theme() const { return theme_; }
  void setTheme(AppTheme theme);

  bool animationsDisabled() const { return animationsDisabled_; }
  void setAnimationsDisabled(bool disabled);

  // The opacity tool-window content is drawn with (the tool-window appearance's effective
  // opacity); none outside a tool window, where content is drawn opaque.
  std::optional<double> toolWindowOpacity() const { return toolWindowOpacity_; }
  void setToolWindowOpacity(std::optional<double> opacity);

  // Navigates the window's router; without a navigator a request only logs.
  using Navigator = std::function<void(const QString& path)>;
  void setNavigator(Navigator navigator) { navigator_ = std::move(navigator); }
  void navigate(const QString& path) const;

 signals:
  void changed();

 private:
  void broadcast();

  QPointer<QWidget> root_;
  AppTheme theme_;
  bool animationsDisabled_ = false;
  std::optional<double> toolWindowOpacity_;
  Navigator navigator_;
};

// The theme a widget paints with: its environment's, else ViewEnvironment::defaultTheme().
const AppTheme& themeOf(const QWidget* widget);
inline const AppColorsScheme& colorsOf(const QWidget* widget) { return appColors(themeOf(widget)); }
inline ThemeControls controlsOf(const QWidget* widget) { return appThemeControls(themeOf(widget)); }
inline const ThemeChrome& chromeOf(const QWidget* widget) { return appThemeChrome(themeOf(widget)); }
bool animationsDisabledFor(const QWidget* widget);
inline bool isDarkTheme(const QWidget* widget) { return themeOf(widget).brightness == PlatformBrightness::dark; }

}  // namespace app
