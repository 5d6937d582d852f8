#include "app/features/account/devices_page.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/device_display.h"
#include "app/core/foundation/storage/token_store.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/back_navigation.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"
#include "app/shared/widgets/settings_status_badge.h"

#include <qcoro/qcorofuture.h>

namespace app {
namespace {

// Outside the coroutines: GCC 12 miscompiles braced options inside them.
QFuture<bool> askToDelete(QWidget* page, const account::DeviceDto& device) {
  const QString message = QStringLiteral("删除“") + device.deviceName + QStringLiteral("”及其云端记录？\n设备 ID：") +
                          device.installationId + QStringLiteral("\n当前本机记录会保留。");
  return showAppConfirmDialog(page, QStringLiteral("删除"), message, QStringLiteral("删除历史设备"), {.destructive = true});
}

void noticeDeleted(QWidget* page) {
  AppFeedback::of(page).show(QStringLiteral("历史设备已删除"), {.tone = AppFeedbackTone::success});
}

}  // namespace

DevicesPage::DevicesPage(account::AccountController& controller, TokenStore& tokens, QWidget* parent)
    : QWidget(parent), controller_(controller), tokens_(tokens), content_(new QWidget) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  new QVBoxLayout(content_);
  content_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new SettingsPageShell(QStringLiteral("登录设备"), {content_}));
  connect(&controller_, &account::AccountController::stateChanged, this, [this] { rebuild(); });
  rebuild();
  // After the first frame, not inside it.
  QTimer::singleShot(0, this, [this] {
    loadPreviousIds();
    refreshDevices();
  });
}

QCoro::Task<void> DevicesPage::loadPreviousIds() {
  if (!controller_.state().loggedIn) co_return;
  const QPointer<DevicesPage> self(this);
  QStringList ids;
  try {
    QCoro::Task<QStringList> reading = tokens_.readPreviousInstallationIds();
    ids = co_await std::move(reading);
  } catch (const std::exception&) {
    ids.clear();  // the page then marks no earlier installation
  }
  if (!self) co_return;
  previousIds_ = QSet<QString>(ids.begin(), ids.end());
  rebuild();
}

void DevicesPage::rebuild() {
  QLayout* layout = content_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const account::AccountState& state = controller_.state();
  if (!state.loggedIn) {
    layout->addWidget(new SettingsSection({new SettingsRow({.title = QStringLiteral("当前未登录"),
                                                            .subtitle = QStringLiteral("请先登录账户")},
                                                           nullptr)}));
    return;
  }
  auto* refresh = new SettingsActionButton({.label = busy_ ? QStringLiteral("刷新中…") : QStringLiteral("刷新"),
                                            .onPressed = [this] { refreshDevices(); },
                                            .enabled = !busy_});
  const QString status = state.devices ? QStringLiteral("共 %1 台设备").arg(state.devices->devices.size())
                                       : QStringLiteral("正在读取设备状态");
  layout->addWidget(new SettingsSection({new SettingsRow({.title = QStringLiteral("设备状态"), .subtitle = status}, refresh)}));
  if (error_) layout->addWidget(new AppDialogErrorBanner(*error_));
  if (!state.devices) return;
  QList<QWidget*> rows;
  if (state.devices->devices.empty()) rows << new SettingsRow({.title = QStringLiteral("暂无设备")}, nullptr);
  for (const account::DeviceDto& device : state.devices->devices) {
    const QString text = device.platform + QStringLiteral(" · ") + account::deviceTypeLabel(device.deviceType) + "\n" +
                         QStringLiteral("设备 ID：") + device.installationId + "\n" + QStringLiteral("最近活动：") +
                         account::lastActiveDay(device.lastActiveAt);
    QWidget* control = device.current
                           ? static_cast<QWidget*>(new SettingsStatusBadge(QStringLiteral("本机"), SettingsStatusKind::neutral))
                           : new SettingsActionButton({.label = QStringLiteral("删除"),
                                                       .onPressed = [this, device] { deleteDevice(device); },
                                                       .variant = SettingsActionVariant::danger,
                                                       .enabled = !busy_});
    rows << new SettingsRow({.title = account::deviceTitle(device, previousIds_), .subtitle = text, .showDivider = true},
                            control);
  }
  layout->addWidget(new SettingsSection(rows));
}

QCoro::Task<void> DevicesPage::refreshDevices() {
  if (busy_ || !controller_.state().loggedIn) co_return;
  const QPointer<DevicesPage> self(this);
  busy_ = true;
  error_.reset();
  rebuild();
  std::optional<QString> failure;
  try {
    QCoro::Task<account::DeviceListDto> refreshing = controller_.refreshDevices();
    co_await std::move(refreshing);
  } catch (const account::ApiException& e) {
    failure = e.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("设备列表读取失败，请重试");
  }
  if (!self) co_return;
  busy_ = false;
  error_ = failure;
  rebuild();
}

QCoro::Task<void> DevicesPage::deleteDevice(account::DeviceDto device) {
  if (busy_ || device.current) co_return;
  const QPointer<DevicesPage> self(this);
  QFuture<bool> asking = askToDelete(this, device);
  const bool confirmed = co_await asking;
  if (!self || !confirmed) co_return;
  busy_ = true;
  rebuild();
  std::optional<QString> failure;
  try {
    QCoro::Task<void> deleting = controller_.deleteDevice(device.installationId);
    co_await std::move(deleting);
  } catch (const account::ApiException& e) {
    failure = e.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("设备删除失败，请重试");
  }
  if (!self) co_return;
  busy_ = false;
  if (failure) error_ = failure;
  rebuild();
  if (!failure) noticeDeleted(this);
}

}  // namespace app
