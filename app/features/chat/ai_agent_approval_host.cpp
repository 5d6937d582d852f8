#include "app/features/chat/ai_agent_approval_host.h"

#include "app/core/chat/session/ai_approval_message.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_modal_route.h"
#include "common/detached_task.h"

namespace app {

AiAgentApprovalHost::AiAgentApprovalHost(QWidget* workspace, AiAgentApprovalBroker* broker)
    : QObject(workspace), workspace_(workspace) {
  setBroker(broker);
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
  if (!workspace_ || !workspace_->isVisible() || openDialog_) {
    broker_->resolve(request.id, false);
    return;
  }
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
  route->result().then(this, [this, id, broker, opened](const std::optional<QVariant>& result) {
    if (openDialog_ == opened) openDialog_ = nullptr;
    // The barrier, Escape and the close button give no result: a refusal.
    if (broker) broker->resolve(id, result && result->toBool());
  });
  common::runDetached(closeWhenAnsweredElsewhere(request.answer, opened), "ai-chat", QStringLiteral("approval dialog"));
}

QCoro::Task<void> AiAgentApprovalHost::closeWhenAnsweredElsewhere(AiApprovalAnswer answer, QPointer<AppModalRoute> route) {
  QPointer<AiAgentApprovalHost> guard(this);
  co_await answer.wait();
  if (!guard) co_return;
  if (openDialog_ == route) openDialog_ = nullptr;
  if (route && !route->isClosed()) route->close(false);
}

}  // namespace app
