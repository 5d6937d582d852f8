#pragma once

#include <QString>
#include <QStringList>

#include "app/core/agent/browser/ai_agent_browser_types.h"

namespace app {

// The page scripts the browser service evaluates.

// Evaluated before each new document's own scripts: marks every field that is or becomes a
// password field before the page can turn it into text, and remembers its name for the tab.
QString browserSecretWatchScript();
// Numbers the first 200 interactive elements with data-tolvane-agent-id and returns
// {"url", "title", "text", "elements", "secretNames"}. Password, one-time-code and card fields, and
// fields of the known secret names, keep their values to themselves, in the elements and in the
// address's query alike; "secretNames" are the names to treat so from now on.
QString browserInspectScript(const QStringList& knownSecretNames = {});
// Finds the element named by the target and clicks it or types text into it: {"ok": true, "action"},
// or {"ok": false} when there is none.
QString browserTargetActionScript(const QString& action, const AiAgentBrowserTarget& target, const QString& text);
// Returns {"x", "y", "height", "viewportHeight"} after the scroll.
QString browserScrollScript(double delta);
// Opens the address by assigning location.href.
QString browserLocationScript(const QString& address);

}  // namespace app
