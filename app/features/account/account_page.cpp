#include "app/features/account/account_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/account/account_controller.h"
#include "app/features/account/auth_dialog.h"
#include "app/features/account/change_password_dialog.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_modal_route.h"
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

// The nickname dialog; none when cancelled.
QFuture<std::optional<QString>> askForName(QWidget* context, const QString& current) {
  auto* field = new QLineEdit(current);
  field->setPlaceholderText(QStringLiteral("请输入昵称"));
  field->setMaxLength(64);
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [field] { AppModalRoute::closeWith(field); });
  auto* save = new AppDialogButton(
      QStringLiteral("保存"), [field] { AppModalRoute::closeWith(field, QVariant(field->text())); },
      AppDialogButtonType::primary);
  AppDialogParams params;
  params.title = QStringLiteral("修改昵称");
  params.width = 400;
  params.showCloseButton = true;
  params.showHeaderDivider = true;
  auto* dialog = new AppDialog(params, field, new AppDialogActions({cancel, save}));
  field->setFocus();
  return showAppDialog<QString>(context, dialog);
}

void notice(QWidget* where, const QString& text, AppFeedbackTone tone) { AppFeedback::of(where).show(text, {.tone = tone}); }

}  // namespace

AccountPage::AccountPage(account::AccountController& controller, std::function<void()> openDevices, QWidget* parent)
    : QWidget(parent), controller_(controller), openDevices_(std::move(openDevices)), content_(new QWidget) {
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
  if (state.loggedIn) {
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
  }
  rows << new SettingsRow({.title = QStringLiteral("退出登录"),
                           .subtitle = state.loggedIn ? state.email : QStringLiteral("当前未登录"),
                           .showDivider = true},
                          nullptr);
  auto* section = new SettingsSection(rows);
  content_->layout()->addWidget(section);
  auto* logout = new SettingsActionButton({.label = QStringLiteral("退出"),
                                           .onPressed = [this] { confirmLogout(); },
                                           .variant = SettingsActionVariant::danger,
                                           .height = 44,
                                           .enabled = state.loggedIn});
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

AccountCard::AccountCard(account::AccountController& controller, account::LegalDocumentStore& legal, QWidget* parent)
    : QWidget(parent), controller_(controller), legal_(legal), content_(new QWidget) {
  setFixedHeight(106);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(content_);
  new QHBoxLayout(content_);
  content_->layout()->setContentsMargins(14, 14, 14, 14);
  connect(&controller_, &account::AccountController::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

QString AccountCard::displayName(const QString& userName, const QString& email) {
  if (!userName.isEmpty()) return userName;
  if (!email.isEmpty()) return email;
  return QStringLiteral("Tolvane");
}

void AccountCard::rebuild() {
  clear(content_->layout());
  auto* row = static_cast<QHBoxLayout*>(content_->layout());
  const account::AccountState& state = controller_.state();
  auto* avatar = new QLabel;
  avatar->setFixedSize(46, 46);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setFont(appFont(18, 700));
  row->addWidget(avatar);
  row->addSpacing(12);
  auto* text = new QVBoxLayout;
  if (!state.loggedIn) {
    avatar->setText(QStringLiteral("👤"));
    auto* title = new QLabel(QStringLiteral("未登录"));
    title->setFont(appFont(13.5, 600));
    auto* hint = new QLabel(QStringLiteral("登录后可管理设备、同步账户信息"));
    hint->setFont(appFont(11.5));
    text->addWidget(title);
    text->addWidget(hint);
    row->addLayout(text, 1);
    auto* signIn = new SettingsActionButton({.label = QStringLiteral("登录 / 注册"),
                                             .onPressed = [this] { showAuthDialog(this, controller_, legal_); },
                                             .variant = SettingsActionVariant::primary,
                                             .height = 30});
    row->addWidget(signIn);
    return;
  }
  const QString name = displayName(state.userName, state.email);
  avatar->setText(name.left(1).toUpper());
  auto* title = new QPushButton(name);
  title->setFlat(true);
  title->setFont(appFont(13.5, 600));
  connect(title, &QPushButton::clicked, this, [this] { editName(); });
  text->addWidget(title, 0, Qt::AlignLeft);
  row->addLayout(text, 1);
}

QCoro::Task<void> AccountCard::editName() {
  const QPointer<AccountCard> self(this);
  QFuture<std::optional<QString>> asking = askForName(this, controller_.state().userName);
  const std::optional<QString> name = co_await asking;
  if (!self || !name) co_return;
  QCoro::Task<bool> saving = controller_.updateName(*name);
  const bool saved = co_await std::move(saving);
  if (!self) co_return;
  if (saved)
    notice(this, QStringLiteral("昵称已更新"), AppFeedbackTone::success);
  else
    notice(this, QStringLiteral("昵称更新失败，请检查网络或输入内容"), AppFeedbackTone::error);
}

}  // namespace app
