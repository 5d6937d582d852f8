#include "app/features/account/account_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/account/session/account_controller.h"
#include "app/features/account/auth_dialog.h"
#include "app/features/account/change_password_dialog.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/settings_section.h"

namespace app {
namespace {

void clear(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

QFuture<bool> askToLogout(QWidget* page) {
  return showAppConfirmDialog(page, QStringLiteral("退出"), QStringLiteral("确定要退出当前账户吗？"),
                              QStringLiteral("退出登录"), {.destructive = true});
}

}  // namespace

AccountPage::AccountPage(account::AccountController& controller, account::LegalDocumentStore& legal,
                         std::function<void()> openDevices, QWidget* parent)
    : QWidget(parent), controller_(controller), legal_(legal), openDevices_(std::move(openDevices)), content_(new QWidget) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  new QVBoxLayout(content_);
  content_->layout()->setContentsMargins(0, 8, 0, 0);
  column->addWidget(new SettingsPageShell(QStringLiteral("账户"), {content_}));
  connect(&controller_, &account::AccountController::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

void AccountPage::rebuild() {
  clear(content_->layout());
  const account::AccountState& state = controller_.state();
  QList<QWidget*> rows;
  if (!state.loggedIn) {
    // A disabled sign-out is no way forward: signed out the page offers what the guest card does.
    rows << new SettingsRow({.title = QStringLiteral("当前未登录"), .subtitle = QStringLiteral("登录后可管理设备、同步账户信息")},
                            new SettingsActionButton({.label = QStringLiteral("登录 / 注册"),
                                                      .onPressed = [this] { showAuthDialog(this, controller_, legal_); },
                                                      .variant = SettingsActionVariant::primary}));
    content_->layout()->addWidget(new SettingsSection(rows));
    return;
  }
  rows << new SettingsRow({.title = QStringLiteral("用户 ID"), .subtitle = state.publicUserId, .showDivider = true}, nullptr);
  rows << new SettingsRow({.title = QStringLiteral("登录设备"), .showDivider = true},
                          new SettingsActionButton({.label = QStringLiteral("管理"), .onPressed = openDevices_}));
  if (state.sessionError) {
    auto* retry = new SettingsActionButton(
        {.label = state.sessionBusy ? QStringLiteral("重试中…") : QStringLiteral("重试"),
         .onPressed = [this] { controller_.initializeSession(); },
         .enabled = !state.sessionBusy});
    rows << new SettingsRow({.title = QStringLiteral("设备初始化"), .subtitle = *state.sessionError, .showDivider = true},
                            retry);
  }
  rows << new SettingsRow({.title = QStringLiteral("修改密码"), .subtitle = QStringLiteral("修改后重新登录"), .showDivider = true},
                          new SettingsActionButton({.label = QStringLiteral("修改"),
                                                    .onPressed = [this] { showChangePasswordDialog(this, controller_); }}));
  rows << new SettingsRow({.title = QStringLiteral("退出登录"), .subtitle = state.email, .showDivider = true}, nullptr);
  auto* section = new SettingsSection(rows);
  content_->layout()->addWidget(section);
  auto* logout = new SettingsActionButton({.label = QStringLiteral("退出"),
                                           .onPressed = [this] { confirmLogout(); },
                                           .variant = SettingsActionVariant::danger,
                                           .height = 44});
  content_->layout()->addWidget(logout);
}

QCoro::Task<void> AccountPage::confirmLogout() {
  const QPointer<AccountPage> self(this);
  QFuture<bool> asking = askToLogout(this);
  const bool confirmed = co_await asking;
  if (!self || !confirmed) co_return;
  QCoro::Task<void> leaving = controller_.logout();
  co_await std::move(leaving);
}

}  // namespace app
