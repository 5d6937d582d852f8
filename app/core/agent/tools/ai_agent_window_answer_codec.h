#pragma once

#include "app/core/agent/tools/ai_agent_window_answer.h"
#include "common/json.h"

namespace app {

// A window's reply map read into the entries the tools decide by; any value is accepted.
AiAgentWindowAnswer decodeAiAgentWindowAnswer(common::Json answer);
// The answer, or, when it is no map, the refusal {"ok": false, "code": "badResponse"} in its place:
// a reply that is no map says nothing about the request and must not read as done.
AiAgentWindowAnswer mapOrBadResponse(AiAgentWindowAnswer answer);
// The answer's map with its text under "text" (a non-map gives an empty map): the form a batch
// step reports it in.
common::Json answerWithText(const AiAgentWindowAnswer& answer);

}  // namespace app
