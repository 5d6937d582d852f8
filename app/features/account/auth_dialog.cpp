#include "app/features/account/auth_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/account/session/account_controller.h"
#include "app/core/account/session/legal_documents.h"
#include "app/features/account/auth_input.h"
#include "app/shared/widgets/app_text_link.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/app_request_failure_dialog.h"
#include "app/shared/widgets/legal_document_dialogs.h"
#include "app/shared/widgets/segmented_tabs.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/theme_primary_button.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

using account::AuthMode;

namespace {

const QString kPasswordTab = QStringLiteral("password");
const QString kCodeTab = QStringLiteral("code");

}  // namespace

AuthDialogBody::AuthDialogBody(account::AccountController& controller, account::LegalDocumentStore& legal,
                               QWidget* parent)
    : QWidget(parent), controller_(controller), legal_(legal) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  tabs_ = new SegmentedTabs({.items = {{kPasswordTab, QStringLiteral("邮箱登录"), {}}, {kCodeTab, QStringLiteral("验证码登录"), {}}},
                             .selected = kPasswordTab,
                             .onChanged = [this](const QString& value) {
                               switchTo(value == kCodeTab ? AuthMode::code : AuthMode::password);
                             },
                             .padding = {0, 6, 0, 6},
                             .fontSize = 14,
                             .expand = true});
  column->addWidget(tabs_);

  email_ = new AuthInput(QStringLiteral("请输入邮箱地址"), false);
  connect(email_->field(), &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == lastEmail_) return;
    lastEmail_ = text;
    if (agreementAccepted_) setAgreementAccepted(false);
  });
  column->addWidget(email_);

  codeRow_ = new QWidget;
  auto* codeLayout = new QHBoxLayout(codeRow_);
  codeLayout->setContentsMargins(0, 0, 0, 0);
  codeLayout->setSpacing(12);
  code_ = new AuthInput(QStringLiteral("请输入验证码"), false);
  sendCode_ = new AppDialogButton(QStringLiteral("发送验证码"), {});
  sendCode_->setFixedWidth(120);
  codeLayout->addWidget(code_, 1);
  codeLayout->addWidget(sendCode_);
  column->addWidget(codeRow_);

  password_ = new AuthInput(QString(), true, true);
  confirm_ = new AuthInput(QStringLiteral("请确认密码"), true, true);
  column->addWidget(password_);
  column->addWidget(confirm_);

  agreement_ = new LegalAgreementCheckbox(legal_, [this](bool value) { setAgreementAccepted(value); });
  privacy_ = new AppTextLink(QStringLiteral("查看隐私政策"),
                          [this] { showLegalDocument(this, legal_, QStringLiteral("privacy")); });
  column->addWidget(agreement_);
  column->addWidget(privacy_, 0, Qt::AlignLeft);

  banner_ = new AppDialogErrorBanner(QString());
  banner_->hide();
  column->addWidget(banner_);
  details_ = new AppTextLink(QStringLiteral("查看详情"), [this] {
    if (showDetails_) showDetails_();
  });
  details_->hide();
  column->addWidget(details_, 0, Qt::AlignHCenter);

  primary_ = new ThemePrimaryButton({.onPressed = {}, .label = QStringLiteral("登录"), .height = 46});
  column->addWidget(primary_);

  auto* links = new QWidget;
  auto* linkRow = new QHBoxLayout(links);
  linkRow->setContentsMargins(0, 0, 0, 0);
  firstLink_ = new AppTextLink(QString(), [this] {
    switchTo(mode_ == AuthMode::registration ? AuthMode::password : AuthMode::registration);
  });
  secondLink_ = new AppTextLink(QString(), [this] { switchTo(mode_ == AuthMode::reset ? AuthMode::password : AuthMode::reset); });
  auto* dot = new TextBlock(QStringLiteral("·"), appFont(13),
                            [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.hint); });
  linkRow->addStretch();
  linkRow->addWidget(firstLink_);
  linkRow->addWidget(dot);
  linkRow->addWidget(secondLink_);
  linkRow->addStretch();
  column->addWidget(links);

  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  connect(&controller_, &account::AccountController::stateChanged, this, [this] { refresh(); });
  refresh();
}

QString AuthDialogBody::title() const {
  switch (mode_) {
    case AuthMode::registration: return QStringLiteral("注册");
    case AuthMode::reset: return QStringLiteral("找回密码");
    default: return QStringLiteral("登录");
  }
}

void AuthDialogBody::switchTo(AuthMode mode) {
  controller_.clearError();
  clearFailure();
  mode_ = mode;
  agreementAccepted_ = false;
  refresh();
  emit titleChanged(title());
}

void AuthDialogBody::setAgreementAccepted(bool accepted) {
  agreementAccepted_ = accepted;
  refresh();
}

void AuthDialogBody::refresh() {
  const bool busy = controller_.state().busy;
  const bool signIn = mode_ == AuthMode::password || mode_ == AuthMode::code;
  tabs_->setVisible(signIn);
  tabs_->setSelected(mode_ == AuthMode::code ? kCodeTab : kPasswordTab);
  codeRow_->setVisible(mode_ != AuthMode::password);
  password_->setVisible(mode_ != AuthMode::code);
  password_->field()->setPlaceholderText(mode_ == AuthMode::reset ? QStringLiteral("请输入新密码") : QStringLiteral("请输入密码"));
  confirm_->setVisible(mode_ == AuthMode::registration);
  agreement_->setVisible(mode_ != AuthMode::reset);
  privacy_->setVisible(mode_ == AuthMode::reset);
  agreement_->setValue(agreementAccepted_);
  agreement_->setEnabledBox(!busy && !recordingAgreement_);

  QString label = mode_ == AuthMode::registration ? QStringLiteral("注册")
                  : mode_ == AuthMode::reset      ? QStringLiteral("重置密码")
                                                  : QStringLiteral("登录");
  ThemePrimaryButtonParams primary = primary_->params();
  primary.label = busy ? QStringLiteral("提交中…") : label;
  const bool canSubmit = !busy && !recordingAgreement_ && (mode_ == AuthMode::reset || agreementAccepted_);
  primary.onPressed = canSubmit ? std::function<void()>([this] { submit(); }) : std::function<void()>();
  primary_->setParams(std::move(primary));

  sendCode_->setOnPressed(seconds_ == 0 && !sending_ ? std::function<void()>([this] { sendCode(); })
                                                     : std::function<void()>());
  sendCode_->setLabel(sending_      ? QStringLiteral("…")
                      : seconds_ == 0 ? QStringLiteral("发送验证码")
                                      : QStringLiteral("重新发送 (%1)").arg(seconds_));

  firstLink_->setText(mode_ == AuthMode::registration ? QStringLiteral("立即登录")
                      : mode_ == AuthMode::reset      ? QStringLiteral("注册")
                                                      : QStringLiteral("立即注册"));
  secondLink_->setText(mode_ == AuthMode::reset ? QStringLiteral("立即登录") : QStringLiteral("忘记密码？"));
}

// Inside the dialog: a notice of the window would show under the modal barrier, outside it.
void AuthDialogBody::showFailure(const QString& message, std::optional<account::ApiFailureKind> kind) {
  banner_->setMessage(message);
  banner_->show();
  showDetails_ = {};
  if (kind == account::ApiFailureKind::server || kind == account::ApiFailureKind::contract) {
    const QString code = account::apiFailureKindName(*kind);
    showDetails_ = [this, message, code] {
      AppRequestFailureOptions failure;
      failure.title = QStringLiteral("账户请求失败");
      failure.errorCode = code;
      failure.errorLocation = QStringLiteral("account.auth");
      showAppRequestFailureDialog(this, message, QString(), failure);
    };
  }
  details_->setVisible(static_cast<bool>(showDetails_));
}

void AuthDialogBody::clearFailure() {
  banner_->hide();
  details_->hide();
  showDetails_ = {};
}

void AuthDialogBody::finishSuccess() {
  const AppFeedbackController feedback = AppFeedback::of(this);
  const QString notice = mode_ == AuthMode::reset ? QStringLiteral("密码已重置，请重新登录") : QStringLiteral("已登录");
  AppModalRoute::closeWith(this);
  feedback.show(notice, {.tone = AppFeedbackTone::success});
}

QCoro::Task<bool> AuthDialogBody::confirmAgreement() {
  if (mode_ == AuthMode::reset) co_return true;
  if (!agreementAccepted_) {
    showFailure(QStringLiteral("请先阅读并确认用户协议与隐私政策"));
    co_return false;
  }
  if (recordingAgreement_) co_return false;
  const QPointer<AuthDialogBody> self(this);
  recordingAgreement_ = true;
  refresh();
  const QString email = email_->text().trimmed();
  bool recorded = false;
  try {
    QCoro::Task<void> recording = legal_.record(QStringLiteral("account"), email);
    co_await std::move(recording);
    recorded = true;
  } catch (const std::exception&) {
    recorded = false;
  }
  if (!self) co_return false;
  recordingAgreement_ = false;
  refresh();
  if (!recorded) {
    showFailure(QStringLiteral("无法保存协议确认记录，请重试"));
    co_return false;
  }
  co_return agreementAccepted_ && email_->text().trimmed() == email;
}

QCoro::Task<void> AuthDialogBody::submit() {
  if (controller_.state().busy) co_return;
  clearFailure();
  if (const auto rule = account::validateAuthInput(mode_, email_->text(), password_->text(), confirm_->text(), code_->text())) {
    controller_.setError(*rule);
    showFailure(*rule);
    co_return;
  }
  const QPointer<AuthDialogBody> self(this);
  const bool confirmed = co_await confirmAgreement();
  if (!self || !confirmed) co_return;
  const QString email = email_->text().trimmed();
  const QString code = code_->text().trimmed();
  const QString password = password_->text();
  QCoro::Task<bool> operation = mode_ == AuthMode::password ? controller_.login(email, password)
                                : mode_ == AuthMode::code    ? controller_.loginByCode(email, code)
                                : mode_ == AuthMode::registration ? controller_.registerAccount(email, code, password)
                                                                  : controller_.resetPassword(email, code, password);
  const bool ok = co_await std::move(operation);
  if (!self) co_return;
  if (ok) {
    finishSuccess();
    co_return;
  }
  const account::AccountState& state = controller_.state();
  showFailure(state.error.value_or(QStringLiteral("提交失败，请重试")), state.failureKind);
}

QCoro::Task<void> AuthDialogBody::sendCode() {
  if (sending_ || seconds_ > 0) co_return;
  const QString email = email_->text().trimmed();
  if (!account::isValidEmail(email)) {
    controller_.setError(QStringLiteral("请先输入正确的邮箱地址"));
    showFailure(QStringLiteral("请先输入正确的邮箱地址"));
    co_return;
  }
  const QPointer<AuthDialogBody> self(this);
  clearFailure();
  sending_ = true;
  refresh();
  std::optional<account::ApiException> apiFailure;
  bool otherFailure = false;
  bool sent = false;
  bool confirmed = false;
  try {
    confirmed = co_await confirmAgreement();
    if (self && confirmed && email_->text().trimmed() == email) {
      QCoro::Task<void> sending = controller_.sendCode(email, account::sendCodeType(mode_));
      co_await std::move(sending);
      sent = true;
    }
  } catch (const account::ApiException& e) {
    apiFailure = e;
  } catch (const std::exception&) {
    otherFailure = true;
  }
  if (!self) co_return;
  sending_ = false;
  if (sent) {
    seconds_ = 60;
    timer_.start();
  } else if (apiFailure) {
    controller_.setError(apiFailure->message());
    showFailure(apiFailure->message(), apiFailure->kind());
  } else if (otherFailure) {
    showFailure(QStringLiteral("验证码发送失败，请重试"));
  }
  refresh();
}

void AuthDialogBody::tick() {
  if (--seconds_ <= 0) {
    seconds_ = 0;
    timer_.stop();
  }
  refresh();
}

void showAuthDialog(QWidget* context, account::AccountController& controller, account::LegalDocumentStore& legal) {
  auto* body = new AuthDialogBody(controller, legal);
  AppDialogParams params;
  params.title = body->title();
  params.width = 440;
  params.padding = 32;
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  auto* dialog = new AppDialog(params, body);
  QObject::connect(body, &AuthDialogBody::titleChanged, dialog, [dialog](const QString& title) {
    if (dialog->titleLabel()) dialog->titleLabel()->setText(title);
  });
  showAppDialog<bool>(context, dialog);
}

}  // namespace app
