#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/foundation/theme/app_theme.h"
#include "common/json.h"

namespace app {

class SecondaryThemeUpdates;
class ViewEnvironment;

// The theme of a secondary window from the main window's payload: the latest value of the
// engine's updates, or the initial payload while there is none. Every update resolves the theme
// again, gives it to the view environment of this subtree and announces it.
class SecondaryThemeBuilder : public QWidget {
  Q_OBJECT
 public:
  SecondaryThemeBuilder(common::Json initialPayload, SecondaryThemeUpdates& updates, QWidget* child,
                        QWidget* parent = nullptr);

  const AppTheme& theme() const { return theme_; }
  ViewEnvironment* environment() const { return environment_; }
  QWidget* child() const { return child_; }

 signals:
  // After each resolution, also for identical payloads.
  void themeResolved(const app::AppTheme& theme);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void resolve();

  common::Json initialPayload_;
  QPointer<SecondaryThemeUpdates> updates_;
  QWidget* child_;
  AppTheme theme_;
  ViewEnvironment* environment_;
};

}  // namespace app
