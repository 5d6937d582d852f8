#include "app/shared/theme/app_theme_transition.h"

#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/foundation/theme/theme_registry.h"
#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

AppThemeTransition::AppThemeTransition(QString key, AppTheme theme, QWidget* content, ViewEnvironment* environment,
                                       FrameScheduler afterFrame,
                                       std::chrono::milliseconds duration, QWidget* parent)
    : QWidget(parent),
      key_(std::move(key)),
      theme_(std::move(theme)),
      afterFrame_(std::move(afterFrame)),
      switcher_(new ThemeRevealSwitcher(theme_, key_, duration, this)),
      area_(new QWidget),
      content_(content),
      environment_(environment ? environment : new ViewEnvironment(area_, theme_)) {
  if (!afterFrame_) {
    afterFrame_ = [this](std::function<void()> run) { QTimer::singleShot(0, this, std::move(run)); };
  }
  auto* layout = new QVBoxLayout(area_);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content) layout->addWidget(content);
  switcher_->setContent(area_);
  applyShown();
  connect(switcher_, &ThemeRevealSwitcher::themeChanged, this, &AppThemeTransition::applyShown);
  // Insertion: the first synchronisation finds the switcher's theme equal to ours and only
  // clears the flag.
  needsSync_ = true;
  scheduleSync();
}

QString AppThemeTransition::themeIdentity(const QString& key) {
  for (const ThemeDefinition* definition : ThemeRegistry::themes()) {
    if (key == definition->id || key.startsWith(definition->id + QLatin1Char(':'))) return definition->id;
  }
  return QStringLiteral("deep_space_blue");
}

const AppTheme& AppThemeTransition::shownTheme() const { return held_ ? held_->theme : switcher_->theme(); }
const QString& AppThemeTransition::shownKey() const { return held_ ? held_->key : switcher_->key(); }

void AppThemeTransition::applyShown() {
  environment_->setTheme(shownTheme());
  if (QWidget* root = environment_->root()) applyQtTheme(root, shownTheme());
}

void AppThemeTransition::setHeld(std::optional<Look> held) {
  held_ = std::move(held);
  applyShown();
}

void AppThemeTransition::scheduleSync() {
  if (pendingKey_ == key_) return;
  pendingKey_ = key_;
  afterFrame_([self = QPointer<AppThemeTransition>(this)] {
    if (!self) return;
    self->pendingKey_.reset();
    self->synchronise();
  });
}

void AppThemeTransition::synchronise() {
  if (!needsSync_) return;
  if (switcher_->key() == key_) {
    needsSync_ = false;
    if (held_) setHeld(std::nullopt);
    return;
  }
  // The running reveal's finish schedules the next synchronisation.
  if (switcher_->isAnimating()) return;
  switcher_->change(theme_, key_, [self = QPointer<AppThemeTransition>(this)] {
    if (self) self->scheduleSync();
  });
  needsSync_ = false;
  if (held_) setHeld(std::nullopt);
}

void AppThemeTransition::updateTheme(QString key, AppTheme theme) {
  if (key == key_) return;
  Look old{std::exchange(key_, std::move(key)), std::exchange(theme_, std::move(theme))};
  if (themeIdentity(old.key) == themeIdentity(key_)) {
    // A variant of the same theme: reveal it, starting from what the window shows.
    if (held_) setHeld(std::move(old));
    needsSync_ = true;
    scheduleSync();
  } else {
    // Another theme shows at once; the switcher keeps its theme until the next variant change.
    needsSync_ = false;
    setHeld(Look{key_, theme_});
  }
}

void AppThemeTransition::reset(QString key, AppTheme theme) {
  key_ = std::move(key);
  theme_ = std::move(theme);
  pendingKey_.reset();
  held_.reset();
  needsSync_ = false;
  switcher_->reset(theme_, key_);  // applies the shown theme through themeChanged
}

void AppThemeTransition::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  switcher_->setGeometry(rect());
}

}  // namespace app
