#pragma once

#include <QWidget>

#include <memory>

#include "app/app/router/app_routes.h"
#include "app/app/tolvane_app_state.h"

namespace app {

class AppFeedbackHost;
class AppRouter;
class AppThemeTransition;
class ViewEnvironment;

// The root view of the main window (and of the diagnostic run): the theme transition around the
// feedback host around the routed pages, with the root state behind it.
class TolvaneApp : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kThemeTransition{280};

  // `dependencies.router` is ignored: the app builds its own. `environment` is the window's view
  // environment (its theme follows the transition); without one the app makes its own.
  TolvaneApp(TolvaneAppDependencies dependencies, AppRoutePages pages, ViewEnvironment* environment = nullptr,
             QWidget* parent = nullptr);
  ~TolvaneApp() override;

  TolvaneAppState& state() const { return *state_; }
  AppRouter& router() const { return *router_; }
  AppThemeTransition& transition() const { return *transition_; }
  AppFeedbackHost& feedbackHost() const { return *feedback_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onTheme(const QString& key, const AppTheme& theme, const QString& initialKey);

  std::unique_ptr<AppRouter> router_;
  AppFeedbackHost* feedback_;
  AppThemeTransition* transition_;
  std::unique_ptr<TolvaneAppState> state_;
  QString initialKey_;
};

}  // namespace app
