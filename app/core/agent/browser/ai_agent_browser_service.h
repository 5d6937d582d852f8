#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "common/coded_failure.h"
#include "common/json.h"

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
  virtual QCoro::Task<common::Json> navigate(QString url) = 0;
  // {"url", "title", "text", "elements"}; the values of secret fields are left out.
  virtual QCoro::Task<common::Json> inspect() = 0;
  // target: {"agentId"} from inspect, {"selector"} or {"index"}.
  virtual QCoro::Task<common::Json> click(common::Json target) = 0;
  virtual QCoro::Task<common::Json> type(common::Json target, QString text) = 0;
  virtual QCoro::Task<common::Json> scroll(double delta) = 0;
  // {"path", "width", "height", "fullPage"} of a PNG file.
  virtual QCoro::Task<common::Json> capture(int width, int height, bool fullPage) = 0;
  // Ends the browser and removes its profile; idempotent and final. The caller's thread never
  // waits: the task ends once the profile is gone, and nobody has to await it.
  virtual QCoro::Task<void> dispose() = 0;
};

}  // namespace app
