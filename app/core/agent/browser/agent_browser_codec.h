#pragma once

#include "app/core/agent/browser/ai_agent_browser_types.h"
#include "common/json.h"

namespace app {

// The browser tools' side of the automated browser: the target argument the model gives, and the
// browser's answers as the model reads them.

// The target as the page script reads it ({"agentId"}, {"selector"} or {"index"}): a truthy
// agentId or selector as the page's String() gives it, an index only when it is an integer.
// Anything but an object names no element.
AiAgentBrowserTarget decodeBrowserTarget(const common::Json& target);
// The target's given members, in the order agentId, selector, index.
common::Json encodeBrowserTarget(const AiAgentBrowserTarget& target);
// The names handed to the inspection script, as a JSON array of texts.
common::Json encodeSecretFieldNames(const QStringList& names);

// The browser's navigation answer with "navigationWarning" and "navigationFallback" where they apply.
common::Json encodeBrowserOutcome(const AiAgentBrowserNavigation& navigation);
// {"url", "title", "text", "elements"}.
common::Json encodeBrowserOutcome(const AiAgentBrowserPageState& page);
// {"ok": true, "action"}, or {"ok": false, "error": "找不到网页元素"}.
common::Json encodeBrowserOutcome(const AiAgentBrowserElementAction& action);
// {"x", "y", "height", "viewportHeight"}, whole numbers as integers as the page gave them.
common::Json encodeBrowserOutcome(const AiAgentBrowserScrollPosition& position);
// {"path", "width", "height", "fullPage"}.
common::Json encodeBrowserOutcome(const AiAgentBrowserCapture& capture);

}  // namespace app
