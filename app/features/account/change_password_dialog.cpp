#include "app/features/account/change_password_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/account_input_rules.h"
#include "app/features/account/auth_input.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"

namespace app {

ChangePasswordBody::ChangePasswordBody(account::AccountController& controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      old_(new AuthInput(QStringLiteral("旧密码"), true)),
      new_(new AuthInput(QStringLiteral("新密码"), true)),
      confirm_(new AuthInput(QStringLiteral("确认新密码"), true)),
      banner_(new AppDialogErrorBanner(QString())) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (QWidget* w : {static_cast<QWidget*>(old_), static_cast<QWidget*>(new_), static_cast<QWidget*>(confirm_),
                     static_cast<QWidget*>(banner_)})
    column->addWidget(w);
  actions_ = new QWidget;
  new QVBoxLayout(actions_);
  actions_->layout()->setContentsMargins(0, 0, 0, 0);
  refresh();
}

void ChangePasswordBody::refresh() {
  banner_->setVisible(error_.has_value());
  if (error_) banner_->setMessage(*error_);
  QLayout* layout = actions_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  std::function<void()> onCancel, onConfirm;
  if (!submitting_) {
    onCancel = [this] { AppModalRoute::closeWith(this); };
    onConfirm = [this] { submit(); };
  }
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), onCancel);
  auto* confirm = new AppDialogButton(submitting_ ? QStringLiteral("提交中…") : QStringLiteral("确认修改"), onConfirm,
                                      AppDialogButtonType::primary);
  layout->addWidget(new AppDialogActions({cancel, confirm}));
}

QCoro::Task<void> ChangePasswordBody::submit() {
  if (submitting_) co_return;
  if (const auto rule = account::validatePasswordChange(old_->text(), new_->text(), confirm_->text())) {
    error_ = rule;
    refresh();
    co_return;
  }
  const QPointer<ChangePasswordBody> self(this);
  submitting_ = true;
  error_.reset();
  refresh();
  std::optional<QString> failure;
  try {
    QCoro::Task<void> changing = controller_.changePassword(old_->text(), new_->text());
    co_await std::move(changing);
  } catch (const account::ApiException& e) {
    failure = e.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("修改失败，请稍后重试");
  }
  if (!self) co_return;
  submitting_ = false;
  if (!failure) {
    finish();
    co_return;
  }
  error_ = failure;
  refresh();
}

void ChangePasswordBody::finish() {
  AppFeedback::of(this).show(QStringLiteral("密码已修改，请重新登录"), {.tone = AppFeedbackTone::success});
  AppModalRoute::closeWith(this);
}

void showChangePasswordDialog(QWidget* context, account::AccountController& controller) {
  auto* body = new ChangePasswordBody(controller);
  AppDialogParams params;
  params.title = QStringLiteral("修改密码");
  params.width = 440;
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  showAppDialog<bool>(context, new AppDialog(params, body, body->actions()));
}

}  // namespace app
