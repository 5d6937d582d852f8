#pragma once

#include <optional>

#include "app/core/foundation/values/history_tool_context.h"
#include "app/core/foundation/values/tool_input.h"
#include "common/json.h"

namespace app {

// The shared values as messages and stored records carry them: one encode and one decode each.

common::Json toJson(const HistoryToolContext& context);
// None without a text "recordId".
std::optional<HistoryToolContext> historyToolContextFromJson(const common::Json& value);

common::Json toJson(const ToolInput& input);
// None without a text "assetId" and "path" and a known "kind"; an optional key of the wrong
// type throws common::JsonTypeError (an unreadable input for the caller).
std::optional<ToolInput> toolInputFromJson(const common::Json& value);

common::Json toJson(const ToolTransfer& transfer);
// None without a text "transferId" and a known "target"; an unreadable input is dropped; a
// mistyped "text" or "sourceLabel" throws common::JsonTypeError.
std::optional<ToolTransfer> toolTransferFromJson(const common::Json& value);
// The transfer of a window message or launch payload: its "transfer" entry, or the payload itself
// when it has none; the payload's own "modulePayload" entries override the transfer's.
std::optional<ToolTransfer> carriedToolTransferFromJson(const common::Json& payload);

}  // namespace app
