#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/chat/session/ai_agent_approval_broker.h"
#include "app/shared/widgets/app_modal_route.h"

namespace app {


// Asks the user about the agent's tool calls that need consent: one confirmation dialog over the
// workspace at a time; a request that comes while one is open or waiting is refused at once. A
// request that comes while the workspace is hidden (a capture hides the window) waits and its
// dialog opens when the workspace is shown again: nobody is told of a refusal they never gave. A
// host that goes while a request waits (another tab comes to the front) hands it back to the
// broker for the next host; an open dialog stays with the window and still answers. A request
// answered elsewhere (the task stopped) closes its dialog or stops waiting.
class AiAgentApprovalHost : public QObject {
  Q_OBJECT
 public:
  AiAgentApprovalHost(QWidget* workspace, AiAgentApprovalBroker* broker);
  ~AiAgentApprovalHost() override;

  // Listens to another broker; an open dialog stays open.
  void setBroker(AiAgentApprovalBroker* broker);
  AppModalRoute* openDialog() const { return openDialog_; }
  bool hasWaitingRequest() const { return waiting_.has_value(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(const AiAgentApprovalRequest& request);
  void open(const AiAgentApprovalRequest& request);
  QCoro::Task<void> forgetWhenAnsweredElsewhere(AiApprovalAnswer answer, QString id);
  QCoro::Task<void> closeWhenAnsweredElsewhere(AiApprovalAnswer answer, QPointer<AppModalRoute> route);

  QPointer<QWidget> workspace_;
  QPointer<AiAgentApprovalBroker> broker_;
  std::shared_ptr<void> subscription_;
  QPointer<AppModalRoute> openDialog_;
  std::optional<AiAgentApprovalRequest> waiting_;  // asked while the workspace was hidden
};

}  // namespace app
