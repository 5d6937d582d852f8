#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/core/chat/session/ai_agent_approval_broker.h"
#include "common/wait_for_task.h"

namespace app {
namespace {

AiAgentToolCall call(const QString& id) { return {id, QStringLiteral("file.write")}; }

// Parameters live in the coroutine frame (a capturing lambda's closure would not outlive the call).
QCoro::Task<void> ask(AiAgentApprovalBroker& broker, AiAgentToolCall toolCall, common::CancelToken stop,
                      std::optional<bool>& answer) {
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  auto pending = broker.request(toolCall, AiAgentToolDefinition{}, stop);
  answer = co_await pending;
}

// Runs queued deliveries.
void settle() { QCoreApplication::processEvents(); }

TEST(AiAgentApprovalBrokerTest, TheHostAnswersEachRequestOnce) {
  common::ManualClock clock;
  AiAgentApprovalBroker broker(clock);
  std::vector<AiAgentApprovalRequest> seen;
  const auto subscription = broker.subscribe([&](const AiAgentApprovalRequest& request) { seen.push_back(request); });
  std::optional<bool> first, second;
  auto a = ask(broker, call("c"), {}, first);
  clock.advance(1);
  auto b = ask(broker, call("c"), {}, second);
  EXPECT_TRUE(seen.empty());  // delivered after request() returned
  settle();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].id, seen[1].id);
  EXPECT_TRUE(seen[0].id.startsWith("c-"));
  broker.resolve(seen[1].id, true);
  broker.resolve(seen[1].id, false);  // ignored
  EXPECT_FALSE(first);
  EXPECT_EQ(second, true);
  broker.resolve(seen[0].id, false);
  EXPECT_EQ(first, false);
  EXPECT_EQ(broker.pendingCount(), 0u);
}

TEST(AiAgentApprovalBrokerTest, StopAndDisposalAnswerFalse) {
  AiAgentApprovalBroker broker;
  std::vector<AiAgentApprovalRequest> seen;
  const auto subscription = broker.subscribe([&](const AiAgentApprovalRequest& request) { seen.push_back(request); });
  common::CancelToken stop;
  std::optional<bool> stopped, disposedA, disposedB;
  auto a = ask(broker, call("s"), stop, stopped);
  settle();
  stop.cancel(QStringLiteral("用户停止生成"));
  EXPECT_EQ(stopped, false);
  EXPECT_TRUE(seen.back().answer.isComplete());
  broker.resolve(seen.back().id, true);  // the dialog's late answer changes nothing
  EXPECT_EQ(stopped, false);

  auto b = ask(broker, call("x"), {}, disposedA);
  auto c = ask(broker, call("y"), {}, disposedB);
  broker.dispose();
  EXPECT_EQ(disposedA, false);
  EXPECT_EQ(disposedB, false);
  EXPECT_FALSE(common::waitForTask(broker.request(call("z"), {}, {})));
}

// No host at the moment of asking (the chat's tab is not in front) is no answer: the request
// waits for the next host, and a host that goes before it asked hands the request back.
TEST(AiAgentApprovalBrokerTest, ARequestNoHostHearsWaitsForTheNextHost) {
  AiAgentApprovalBroker broker;
  std::optional<bool> unheard, stopped;
  common::CancelToken stop;
  auto a = ask(broker, call("n"), {}, unheard);
  auto b = ask(broker, call("s"), stop, stopped);
  {
    const auto gone = broker.subscribe([](const AiAgentApprovalRequest&) {});
  }
  settle();
  EXPECT_FALSE(unheard);
  EXPECT_EQ(broker.unheardCount(), 2u);
  stop.cancel(QStringLiteral("用户停止生成"));
  EXPECT_EQ(stopped, false);
  EXPECT_EQ(broker.unheardCount(), 1u) << "a stopped request no longer waits";

  std::vector<AiAgentApprovalRequest> seen;
  auto first = broker.subscribe([&](const AiAgentApprovalRequest& request) { seen.push_back(request); });
  settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].id.startsWith("n-"));
  EXPECT_EQ(broker.unheardCount(), 0u);
  // The host goes before it could ask: the request waits for the one after it.
  first.reset();
  broker.handBack(seen[0]);
  settle();
  EXPECT_EQ(broker.unheardCount(), 1u);
  std::vector<AiAgentApprovalRequest> later;
  const auto second = broker.subscribe([&](const AiAgentApprovalRequest& request) { later.push_back(request); });
  settle();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, seen[0].id);
  broker.resolve(later[0].id, true);
  EXPECT_EQ(unheard, true);
  broker.handBack(later[0]);  // answered: nothing more
  settle();
  EXPECT_EQ(later.size(), 1u);
  EXPECT_EQ(broker.pendingCount(), 0u);

  // Disposal answers a waiting request too.
  std::optional<bool> disposed;
  AiAgentApprovalBroker other;
  auto c = ask(other, call("d"), {}, disposed);
  settle();
  other.dispose();
  EXPECT_EQ(disposed, false);
  EXPECT_EQ(other.unheardCount(), 0u);
}

}  // namespace
}  // namespace app
