#include "app/shared/theme/secondary_theme_builder.h"

#include <QResizeEvent>

#include "app/core/foundation/theme/theme_messages.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

SecondaryThemeBuilder::SecondaryThemeBuilder(common::Json initialPayload, SecondaryThemeUpdates& updates,
                                             QWidget* child, QWidget* parent)
    : QWidget(parent),
      initialPayload_(std::move(initialPayload)),
      updates_(&updates),
      child_(child),
      theme_(secondaryThemeFromPayload(initialPayload_)),
      environment_(new ViewEnvironment(this, theme_)) {
  if (child_) child_->setParent(this);
  connect(&updates, &SecondaryThemeUpdates::changed, this, &SecondaryThemeBuilder::resolve);
  resolve();
}

void SecondaryThemeBuilder::resolve() {
  const common::Json& payload = updates_ && updates_->value() ? *updates_->value() : initialPayload_;
  theme_ = secondaryThemeFromPayload(payload);
  environment_->setTheme(theme_);
  applyQtTheme(this, theme_);
  emit themeResolved(theme_);
}

void SecondaryThemeBuilder::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (child_) child_->setGeometry(rect());
}

}  // namespace app
