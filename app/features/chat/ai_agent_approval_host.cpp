#include "app/features/chat/ai_agent_approval_host.h"

#include <QEvent>
#include <QTimer>

#include "app/core/chat/session/ai_approval_message.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "common/detached_task.h"

namespace app {

AiAgentApprovalHost::AiAgentApprovalHost(QWidget* workspace, AiAgentApprovalBroker* broker)
    : QObject(workspace), workspace_(workspace) {
  if (workspace_) workspace_->installEventFilter(this);
  setBroker(broker);
}

AiAgentApprovalHost::~AiAgentApprovalHost() {
  subscription_.reset();
  if (waiting_ && broker_) broker_->handBack(*waiting_);
}

bool AiAgentApprovalHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == workspace_ && event->type() == QEvent::Show && waiting_) {
    // Opened on the next turn, once the window is on screen again.
    QTimer::singleShot(0, this, [this] {
      if (!waiting_ || !workspace_ || !workspace_->isVisible() || openDialog_) return;
      const AiAgentApprovalRequest request = std::move(*waiting_);
      waiting_.reset();
      open(request);
    });
  }
  return QObject::eventFilter(watched, event);
}

void AiAgentApprovalHost::setBroker(AiAgentApprovalBroker* broker) {
  if (broker_ == broker && subscription_) return;
  subscription_.reset();
  broker_ = broker;
  if (!broker_) return;
  QPointer<AiAgentApprovalHost> guard(this);
  subscription_ = broker_->subscribe([guard](const AiAgentApprovalRequest& request) {
    if (guard) guard->show(request);
  });
}

void AiAgentApprovalHost::show(const AiAgentApprovalRequest& request) {
  if (!broker_) return;
  if (!workspace_) {
    broker_->handBack(request);
    return;
  }
  if (openDialog_ || waiting_) {
    broker_->resolve(request.id, false);
    return;
  }
  if (!workspace_->isVisible()) {
    waiting_ = request;
    common::runDetached(forgetWhenAnsweredElsewhere(request.answer, request.id), "ai-chat",
                        QStringLiteral("waiting approval"));
    return;
  }
  open(request);
}

QCoro::Task<void> AiAgentApprovalHost::forgetWhenAnsweredElsewhere(AiApprovalAnswer answer, QString id) {
  QPointer<AiAgentApprovalHost> guard(this);
  co_await answer.wait();
  if (guard && guard->waiting_ && guard->waiting_->id == id) guard->waiting_.reset();
}

void AiAgentApprovalHost::open(const AiAgentApprovalRequest& request) {
  if (!broker_) return;
  auto* dialog = new AppConfirmDialog(QStringLiteral("模型请求执行操作"), approvalMessage(request.call, request.definition),
                                      QStringLiteral("允许执行"));
  AppModalRoute* route = AppModalRoute::open(workspace_, dialog, dialog->modalOptions());
  if (!route) {
    broker_->resolve(request.id, false);
    return;
  }
  openDialog_ = route;
  const QString id = request.id;
  QPointer<AiAgentApprovalBroker> broker = broker_;
  QPointer<AppModalRoute> opened = route;
  QPointer<AiAgentApprovalHost> guard(this);
  // The dialog lives over the window, so it can outlast this host (its tab left the front): its
  // answer goes to the broker all the same.
  route->result().then(broker_.data(), [guard, id, broker, opened](const std::optional<QVariant>& result) {
    if (guard && guard->openDialog_ == opened) guard->openDialog_ = nullptr;
    // The barrier, Escape and the close button give no result: a refusal.
    if (broker) broker->resolve(id, result && result->toBool());
  });
  common::runDetached(closeWhenAnsweredElsewhere(request.answer, opened), "ai-chat", QStringLiteral("approval dialog"));
}

QCoro::Task<void> AiAgentApprovalHost::closeWhenAnsweredElsewhere(AiApprovalAnswer answer, QPointer<AppModalRoute> route) {
  QPointer<AiAgentApprovalHost> guard(this);
  co_await answer.wait();
  // Also once this host is gone: the dialog outlives it.
  if (guard && guard->openDialog_ == route) guard->openDialog_ = nullptr;
  if (route && !route->isClosed()) route->close(false);
}

}  // namespace app
