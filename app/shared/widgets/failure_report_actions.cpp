#include "app/shared/widgets/failure_report_actions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/account/session/api_exception.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_modal_route.h"

namespace app {
namespace {

constexpr const char* kSubmitHolder = "tolvane.feedbackSubmit";

class SubmitHolder : public QObject {
 public:
  SubmitHolder(FeedbackSubmit submit, QObject* parent) : QObject(parent), submit(std::move(submit)) {
    setObjectName(QString::fromLatin1(kSubmitHolder));
  }
  FeedbackSubmit submit;
};

}  // namespace

void installFeedbackSubmit(QWidget* root, FeedbackSubmit submit) {
  delete root->findChild<SubmitHolder*>(QString::fromLatin1(kSubmitHolder), Qt::FindDirectChildrenOnly);
  new SubmitHolder(std::move(submit), root);
}

FeedbackSubmit feedbackSubmitFor(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget())
    if (auto* holder = at->findChild<SubmitHolder*>(QString::fromLatin1(kSubmitHolder), Qt::FindDirectChildrenOnly))
      return holder->submit;
  return {};
}

FailureReportActions::FailureReportActions(account::FailureReport report, QString copyText, FeedbackSubmit submit,
                                           std::optional<FailureRemedy> remedy, QWidget* parent)
    : QWidget(parent),
      report_(std::move(report)),
      copyText_(std::move(copyText)),
      submit_(std::move(submit)),
      remedy_(std::move(remedy)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  banner_ = new AppDialogErrorBanner(QString(), this);
  receiptLine_ = new QLabel(this);
  receiptLine_->setAlignment(Qt::AlignCenter);
  receiptLine_->setFont(appFont(12));
  auto* copyButton = new AppDialogButton(QStringLiteral("复制错误日志"), [this] { copy(); });
  sendButton_ = new AppDialogButton(QString(), {}, AppDialogButtonType::primary);
  auto* closeButton = new AppDialogButton(QStringLiteral("关闭"), [this] { AppModalRoute::closeWith(this); });
  column->addWidget(banner_);
  column->addWidget(receiptLine_);
  if (remedy_) {
    // A report of a failure the user can remedy tells the maker nothing: the remedy takes its place.
    delete sendButton_;
    sendButton_ = new AppDialogButton(remedy_->label, [this] {
      const std::function<void()> run = remedy_->run;
      AppModalRoute::closeWith(this);
      if (run) run();
    }, AppDialogButtonType::primary);
  }
  column->addWidget(new AppDialogActions({copyButton, sendButton_, closeButton}, this));
  refresh();
}

QString FailureReportActions::sendLabel() const {
  if (receipt_) return QStringLiteral("已发送");
  if (sending_) return QStringLiteral("发送中…");
  if (error_) return QStringLiteral("重试发送");
  return QStringLiteral("发送日志");
}

void FailureReportActions::refresh() {
  banner_->setVisible(error_.has_value());
  if (error_) banner_->setMessage(*error_);
  receiptLine_->setVisible(receipt_.has_value());
  if (receipt_) receiptLine_->setText(QStringLiteral("日志已发送 · ") + receipt_->feedbackId);
  if (remedy_) return;  // its button never changes
  // The label is the button's own; a new button keeps the row's layout simple.
  auto* replacement = new AppDialogButton(sendLabel(), sendEnabled() ? std::function<void()>([this] { send(); }) : nullptr,
                                          AppDialogButtonType::primary);
  if (auto* row = sendButton_->parentWidget(); row && row->layout()) {
    row->layout()->replaceWidget(sendButton_, replacement);
    sendButton_->deleteLater();
  } else {
    delete replacement;
    sendButton_->setOnPressed(sendEnabled() ? std::function<void()>([this] { send(); }) : nullptr);
    return;
  }
  sendButton_ = replacement;
}

void FailureReportActions::copy() {
  QGuiApplication::clipboard()->setText(copyText_);
  AppFeedback::of(this).show(QStringLiteral("上报日志已复制"), {.tone = AppFeedbackTone::info});
}

QCoro::Task<void> FailureReportActions::send() {
  if (sending_ || receipt_) co_return;
  const QPointer<FailureReportActions> self(this);
  sending_ = true;
  error_.reset();
  refresh();
  const FeedbackSubmit submit = submit_;
  std::optional<account::FeedbackReceipt> receipt;
  std::optional<QString> failure;
  try {
    if (!submit) throw std::runtime_error("no feedback sender in this window");
    QCoro::Task<account::FeedbackReceipt> pending = submit(report_);
    receipt = co_await std::move(pending);
  } catch (const account::ApiException& e) {
    failure = e.kind() == account::ApiFailureKind::unauthorized ? QStringLiteral("请先在主窗口登录，再发送日志")
                                                                : QStringLiteral("日志发送失败：") + e.message();
  } catch (const std::exception&) {
    failure = QStringLiteral("日志发送失败，请稍后重试");
  }
  if (!self) co_return;  // the dialog closed meanwhile: no notice
  sending_ = false;
  error_ = failure;
  receipt_ = receipt;
  refresh();
  if (receipt_) notifySent();
}

void FailureReportActions::notifySent() {
  AppFeedback::of(this).show(QStringLiteral("日志已发送：") + receipt_->feedbackId, {.tone = AppFeedbackTone::success});
}

}  // namespace app
