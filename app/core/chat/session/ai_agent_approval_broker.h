#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool.h"
#include "common/async_event.h"
#include "common/cancel_token.h"
#include "common/clock.h"

namespace app {

// The one-shot answer of an approval: completed once, with the user's choice or false.
class AiApprovalAnswer {
 public:
  AiApprovalAnswer() : state_(std::make_shared<State>()) {}
  bool isComplete() const { return state_->done.isSet(); }
  // The value once complete (false before).
  bool value() const { return state_->allowed; }
  QCoro::Task<bool> wait() const;

 private:
  friend class AiAgentApprovalBroker;
  void complete(bool allowed) const;

  struct State {
    common::AsyncEvent done;
    bool allowed = false;
  };
  std::shared_ptr<State> state_;
};

struct AiAgentApprovalRequest {
  QString id;
  AiAgentToolCall call;
  AiAgentToolDefinition definition;
  AiApprovalAnswer answer;
};

// Asks the chat window's approval host whether a tool call may run. Every request is answered
// exactly once: by the host, with false when the task stops, or with false when the broker goes
// away. A request that no host is listening for when it is delivered (the chat's page is not
// built: another tab of its window is in front) waits for the next host that subscribes; a host
// that goes before it could ask hands its request back. Nothing is refused for want of a host.
class AiAgentApprovalBroker : public QObject {
 public:
  using Listener = std::function<void(const AiAgentApprovalRequest&)>;

  explicit AiAgentApprovalBroker(const common::Clock& clock = common::systemClock());
  ~AiAgentApprovalBroker() override;

  // Listeners see the requests made after they subscribed, delivered after request() returned,
  // and, on the next turn, those that were waiting for one. The returned handle unsubscribes
  // when destroyed.
  std::shared_ptr<void> subscribe(Listener listener);
  // A listener that took `request` and goes away before it could ask gives it back: it goes to
  // the listeners again on the next turn, or waits for one. Answered requests are dropped.
  void handBack(const AiAgentApprovalRequest& request);

  QCoro::Task<bool> request(AiAgentToolCall call, AiAgentToolDefinition definition, common::CancelToken cancellation);
  void resolve(const QString& id, bool allowed);
  void dispose();

  std::size_t pendingCount() const { return pending_.size(); }
  // Requests that wait for a listener.
  std::size_t unheardCount() const { return unheard_.size(); }

 private:
  AiApprovalAnswer enqueue(const AiAgentToolCall& call, const AiAgentToolDefinition& definition,
                           common::CancelToken cancellation);
  void deliver(const AiAgentApprovalRequest& request);
  void deliverLater(const AiAgentApprovalRequest& request);
  void deliverUnheard();

  const common::Clock& clock_;
  std::map<QString, AiApprovalAnswer> pending_;
  std::vector<std::pair<int, Listener>> listeners_;
  std::vector<AiAgentApprovalRequest> unheard_;  // in request order
  int nextListenerId_ = 0;
  bool disposed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
