#pragma once

#include <QString>

#include "app/core/agent/browser/ai_agent_browser_types.h"

namespace app {

// The page scripts the browser service evaluates.

// Numbers the first 200 interactive elements with data-tolvane-agent-id and returns
// {"url", "title", "text", "elements"}. Password, one-time-code and card fields keep their values
// to themselves.
QString browserInspectScript();
// Finds the element named by the target and clicks it or types text into it: {"ok": true, "action"},
// or {"ok": false} when there is none.
QString browserTargetActionScript(const QString& action, const AiAgentBrowserTarget& target, const QString& text);
// Returns {"x", "y", "height", "viewportHeight"} after the scroll.
QString browserScrollScript(double delta);
// Opens the address by assigning location.href.
QString browserLocationScript(const QString& address);

}  // namespace app
