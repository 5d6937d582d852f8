#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/history/history_query.h"

namespace app {

// A history search shown in the history window; the page of records that the window shows.
class AiAgentHistoryService {
 public:
  virtual ~AiAgentHistoryService() = default;
  virtual QCoro::Task<HistoryQueryResult> query(HistoryQuery query) = 0;
};

class AiAgentHistoryServiceAdapter final : public AiAgentHistoryService {
 public:
  using Query = std::function<QCoro::Task<HistoryQueryResult>(HistoryQuery)>;
  explicit AiAgentHistoryServiceAdapter(Query query) : query_(std::move(query)) {}
  QCoro::Task<HistoryQueryResult> query(HistoryQuery query) override { return query_(std::move(query)); }

 private:
  Query query_;
};

// history.search.
class AiAgentHistoryTools {
 public:
  explicit AiAgentHistoryTools(std::shared_ptr<AiAgentHistoryService> service) : service_(std::move(service)) {}
  static AiAgentToolDefinition definition();
  void registerOn(AiAgentToolRegistry& registry) const;

 private:
  std::shared_ptr<AiAgentHistoryService> service_;
};

}  // namespace app
