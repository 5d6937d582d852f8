#pragma once

#include <QString>

#include "common/json.h"

namespace app {

// The page scripts the browser service evaluates.

// Numbers the first 200 interactive elements with data-tolvane-agent-id and returns
// {"url", "title", "text", "elements"}. Password, one-time-code and card fields keep their values
// to themselves.
QString browserInspectScript();
// Finds the element named by target ("agentId", "selector" or "index") and clicks it or types
// text into it; {"ok": false, "error": "找不到网页元素"} when there is none.
QString browserTargetActionScript(const QString& action, const common::Json& target, const QString& text);
QString browserScrollScript(double delta);

}  // namespace app
