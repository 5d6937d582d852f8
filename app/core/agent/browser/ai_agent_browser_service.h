#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/core/agent/browser/ai_agent_browser_types.h"
#include "common/coded_failure.h"

namespace app {

// A failure of the automated browser, coded "browserUnavailable" as the browser tools answer it;
// what() is the UTF-8 text shown to the model.
class AiAgentBrowserFailure : public common::CodedFailure {
 public:
  explicit AiAgentBrowserFailure(const QString& message)
      : CodedFailure(message.toStdString(), QStringLiteral("browserUnavailable"), message, nullptr) {}
};

// The browser the agent drives: one per chat window, started at the first operation that needs it.
// Every operation throws AiAgentBrowserFailure on failure.
class AiAgentBrowserService {
 public:
  virtual ~AiAgentBrowserService() = default;

  // Only http and https addresses.
  virtual QCoro::Task<AiAgentBrowserNavigation> navigate(QString url) = 0;
  virtual QCoro::Task<AiAgentBrowserPageState> inspect() = 0;
  virtual QCoro::Task<AiAgentBrowserElementAction> click(AiAgentBrowserTarget target) = 0;
  virtual QCoro::Task<AiAgentBrowserElementAction> type(AiAgentBrowserTarget target, QString text) = 0;
  virtual QCoro::Task<AiAgentBrowserScrollPosition> scroll(double delta) = 0;
  virtual QCoro::Task<AiAgentBrowserCapture> capture(int width, int height, bool fullPage) = 0;
  // Ends the browser and removes its profile; idempotent and final. The caller's thread never
  // waits: the task ends once the profile is gone, and nobody has to await it.
  virtual QCoro::Task<void> dispose() = 0;
};

}  // namespace app
