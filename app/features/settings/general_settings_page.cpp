#include "app/features/settings/general_settings_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/settings/general/settings_controller.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"

namespace app {
namespace {

SettingsRowParams rowParams(const char* title, AppIcon icon) {
  return {QString::fromUtf8(title), {}, std::move(icon), AppIconMotion::pop, false};
}

bool onScreen(const QPointer<GeneralSettingsPage>& page) { return page && page->isVisible(); }

}  // namespace

GeneralSettingsPage::GeneralSettingsPage(SettingsController& controller, GeneralSettingsServices services,
                                         QWidget* parent)
    : QWidget(parent), controller_(controller), services_(std::move(services)) {
  changeButton_ = new SettingsActionButton(
      {QStringLiteral("更改"), [this] { changeHistoryLocation(); }, SettingsActionVariant::secondary, {}, 36});
  locationRow_ = new SettingsRow(rowParams("历史记录保存位置", SettingsIcons::folder()), changeButton_);
  const SettingsState& state = controller_.state();
  saveHistory_ = new AppSwitch(state.saveHistory, [this](bool v) { runReportingFailure(this, controller_.setSaveHistory(v)); });
  trayIcon_ = new AppSwitch(state.trayIconVisible, [this](bool v) { changeTrayIcon(v); });
  // A refused start-at-login shows itself by the switch going back; it is only logged.
  startup_ = new AppSwitch(state.startupEnabled, [this](bool v) { runReportingFailure(nullptr, controller_.setStartupEnabled(v)); });

  auto* gap = new QWidget;
  gap->setFixedHeight(8);
  auto* module = new SettingsModule({locationRow_, new SettingsRow(rowParams("保存历史", AppGlyph::history), saveHistory_),
                                     new SettingsRow(rowParams("显示托盘图标", AppGlyph::visibility), trayIcon_),
                                     new SettingsRow(rowParams("开机自启动", SettingsIcons::power()), startup_)});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsPageShell(QStringLiteral("通用设置"), {gap, module}));

  apply(state);
  connect(&controller_, &SettingsController::stateChanged, this, &GeneralSettingsPage::apply);
}

void GeneralSettingsPage::apply(const SettingsState& state) {
  locationRow_->setSubtitle(state.historyRootPath.isEmpty() ? QString::fromUtf8(kDefaultLocation)
                                                            : state.historyRootPath);
  saveHistory_->setValue(state.saveHistory);
  trayIcon_->setValue(state.trayIconVisible);
  startup_->setValue(state.startupEnabled);
}

void GeneralSettingsPage::setChanging(bool changing) {
  changing_ = changing;
  SettingsActionButtonParams params = changeButton_->params();
  params.enabled = !changing;
  changeButton_->setParams(std::move(params));
}

QCoro::Task<void> GeneralSettingsPage::changeHistoryLocation() {
  // One change at a time: two overlapping changes could store one folder and move to another.
  if (changing_ || !services_.pickFolder) co_return;
  QPointer<GeneralSettingsPage> self(this);
  setChanging(true);
  std::optional<QString> folder;
  try {
    folder = co_await services_.pickFolder();
  } catch (...) {
    logSettingFailure(QStringLiteral("folder pick failed"), std::current_exception());
  }
  if (!self) co_return;
  if (!folder || folder->isEmpty() || !isVisible()) {
    setChanging(false);
    co_return;
  }
  std::exception_ptr failure;
  try {
    // The controller validates the folder and stores it before anything moves: a folder that
    // fails the check changes nothing, and a failed move leaves a location the next start uses.
    co_await controller_.setHistoryRootPath(*folder);
    if (!self) co_return;
    if (services_.moveHistoryRoot) co_await services_.moveHistoryRoot(controller_.state().historyRootPath);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  setChanging(false);
  if (!isVisible()) co_return;
  if (failure) {
    AppFeedback::of(this).show(QStringLiteral("历史记录位置不可用：") + failureText(failure),
                               {.tone = AppFeedbackTone::error});
  } else {
    AppFeedback::of(this).show(QStringLiteral("历史记录位置已更新"), {.tone = AppFeedbackTone::success});
  }
}

QCoro::Task<void> GeneralSettingsPage::changeTrayIcon(bool value) {
  QPointer<GeneralSettingsPage> self(this);
  try {
    co_await controller_.setTrayIconVisible(value);
  } catch (...) {
    const QString text = failureText(std::current_exception());
    if (onScreen(self))
      AppFeedback::of(self).show(QStringLiteral("托盘图标设置失败：") + text, {.tone = AppFeedbackTone::error});
  }
}

}  // namespace app
