#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/theme/app_theme.h"
#include "app/shared/theme/theme_reveal_switcher.h"

namespace app {

class ViewEnvironment;

// Decides how a new look reaches the window: a change of mode, palette or brightness within one
// theme is revealed in a circle; a change to another theme shows at once. The content lives in
// the switcher's area; the window's view environment (and Qt palette) carries the held theme or,
// when none is held, the switcher's current one.
class AppThemeTransition : public QWidget {
  Q_OBJECT
 public:
  // Runs a callback after the next frame of the window.
  using FrameScheduler = std::function<void(std::function<void()>)>;

  // `environment` is the window's; without one the transition makes its own on its area.
  AppThemeTransition(QString key, AppTheme theme, QWidget* content, ViewEnvironment* environment = nullptr,
                     FrameScheduler afterFrame = {},
                     std::chrono::milliseconds duration = ThemeRevealSwitcher::kDefaultDuration,
                     QWidget* parent = nullptr);

  // The identifier of the registered theme a key belongs to; "deep_space_blue" for keys without a
  // theme prefix.
  static QString themeIdentity(const QString& key);

  // A new key and theme for this view.
  void updateTheme(QString key, AppTheme theme);
  // Starts over with `theme` as the switcher's theme and nothing held: a fresh host.
  void reset(QString key, AppTheme theme);

  const QString& key() const { return key_; }
  // What the content is painted with now.
  const AppTheme& shownTheme() const;
  const QString& shownKey() const;
  bool isHolding() const { return held_.has_value(); }
  ThemeRevealSwitcher* switcher() const { return switcher_; }
  QWidget* content() const { return content_; }
  ViewEnvironment* environment() const { return environment_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Look {
    QString key;
    AppTheme theme;
  };
  void scheduleSync();
  void synchronise();
  void setHeld(std::optional<Look> held);
  void applyShown();

  QString key_;
  AppTheme theme_;
  FrameScheduler afterFrame_;
  ThemeRevealSwitcher* switcher_;
  QWidget* area_;
  QPointer<QWidget> content_;
  ViewEnvironment* environment_;
  std::optional<QString> pendingKey_;
  std::optional<Look> held_;
  bool needsSync_ = false;
};

}  // namespace app
