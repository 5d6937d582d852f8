#include "app/app/tolvane_app.h"

#include <QResizeEvent>

#include "app/app/router/app_router.h"
#include "app/shared/theme/app_theme_transition.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shell/app_shell.h"

namespace app {

TolvaneApp::TolvaneApp(TolvaneAppDependencies dependencies, AppRoutePages pages, ViewEnvironment* environment,
                       QWidget* parent)
    : QWidget(parent) {
  platform::WindowManager* windowManager = dependencies.windowManager;
  const TolvaneAppDependencies::FrameScheduler afterFrame = dependencies.afterFrame;
  router_ = std::make_unique<AppRouter>(appRoutes(std::move(pages)), [windowManager](QWidget* shellNavigator) {
    return new AppShell(shellNavigator, windowManager);
  });
  dependencies.router = router_.get();
  QWidget* routed = router_->view();
  feedback_ = new AppFeedbackHost(routed, AppFeedbackPlacement::main);
  state_ = std::make_unique<TolvaneAppState>(std::move(dependencies));
  transition_ = new AppThemeTransition(state_->themeKey(), state_->theme(), feedback_, environment,
                                       afterFrame, kThemeTransition, this);
  transition_->environment()->setNavigator([router = router_.get()](const QString& path) { router->go(path); });
  connect(state_.get(), &TolvaneAppState::themeResolved, this, &TolvaneApp::onTheme);
  // No page of the main window gets an automatic scroll bar.
  AppScrollBehavior::applyToTree(routed);
  connect(router_.get(), &AppRouter::locationChanged, this, [routed] { AppScrollBehavior::applyToTree(routed); });
  state_->initialize();
}

TolvaneApp::~TolvaneApp() {
  // The state goes first: it may still reach the router and the window while it disposes.
  state_.reset();
}

void TolvaneApp::onTheme(const QString& key, const AppTheme& theme, const QString& initialKey) {
  if (initialKey != initialKey_) {
    // A new initial theme key is a fresh theme host: the look changes without a reveal.
    initialKey_ = initialKey;
    transition_->reset(key, theme);
    return;
  }
  transition_->updateTheme(key, theme);
}

void TolvaneApp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  transition_->setGeometry(rect());
}

}  // namespace app
