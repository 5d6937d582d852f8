#include "app/shared/widgets/view_environment.h"

#include <QCoreApplication>

#include "app/core/foundation/theme/app_theme_resolver.h"
#include "common/log.h"

namespace app {
namespace {

constexpr const char* kProperty = "tolvane.viewEnvironment";

class EnvironmentChangedEvent : public QEvent {
 public:
  EnvironmentChangedEvent() : QEvent(ViewEnvironment::changedEventType()) {}
};

}  // namespace

ViewEnvironment::ViewEnvironment(QWidget* root, AppTheme theme) : QObject(root), root_(root), theme_(std::move(theme)) {
  root->setProperty(kProperty, QVariant::fromValue<QObject*>(this));
}

ViewEnvironment::~ViewEnvironment() {
  if (root_ && root_->property(kProperty).value<QObject*>() == this) root_->setProperty(kProperty, QVariant());
}

ViewEnvironment* ViewEnvironment::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(kProperty);
    if (value.isValid()) {
      if (auto* env = qobject_cast<ViewEnvironment*>(value.value<QObject*>())) return env;
    }
  }
  return nullptr;
}

QEvent::Type ViewEnvironment::changedEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

const AppTheme& ViewEnvironment::defaultTheme() {
  static const AppTheme theme =
      AppThemeResolver::resolve(AppDarkPalette::blue, AppThemeMode::light, PlatformBrightness::light, std::nullopt);
  return theme;
}

void ViewEnvironment::setTheme(AppTheme theme) {
  theme_ = std::move(theme);
  broadcast();
}

void ViewEnvironment::setAnimationsDisabled(bool disabled) {
  if (animationsDisabled_ == disabled) return;
  animationsDisabled_ = disabled;
  broadcast();
}

void ViewEnvironment::setToolWindowOpacity(std::optional<double> opacity) {
  if (toolWindowOpacity_ == opacity) return;
  toolWindowOpacity_ = opacity;
  broadcast();
}

void ViewEnvironment::navigate(const QString& path) const {
  if (navigator_) {
    navigator_(path);
    return;
  }
  common::debugLog("windows", QStringLiteral("no router to navigate to %1").arg(path));
}

void ViewEnvironment::broadcast() {
  if (root_) {
    QList<QWidget*> widgets = root_->findChildren<QWidget*>();
    widgets.prepend(root_);
    for (QWidget* w : widgets) {
      // A nested environment answers for its own subtree.
      if (of(w) != this) continue;
      EnvironmentChangedEvent event;
      QCoreApplication::sendEvent(w, &event);
      w->update();
    }
  }
  emit changed();
}

const AppTheme& themeOf(const QWidget* widget) {
  if (ViewEnvironment* env = ViewEnvironment::of(widget)) return env->theme();
  return ViewEnvironment::defaultTheme();
}

bool animationsDisabledFor(const QWidget* widget) {
  ViewEnvironment* env = ViewEnvironment::of(widget);
  return env && env->animationsDisabled();
}

}  // namespace app
