#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

#include "common/json.h"

namespace app::ai {

// Readers shared by the reply parsers of the three formats.
// A value as text: a string as it is, absent or null empty, anything else its JSON text.
QString replyText(const common::Json* value);
// A string as it is; a list: the "text" of each object element, trimmed, non-empty ones joined
// by a blank line; anything else empty.
QString textContent(const common::Json* value);
// A number's integer part, or the integer parse of its text form; absent when neither.
std::optional<std::int64_t> nullableInt(const common::Json* value);
// The distinct parts in first-seen order joined by a blank line and trimmed; none when empty.
std::optional<QString> joinReasoning(const std::vector<QString>& parts, bool distinct);
// A decoded error reply as a failure shows it: a string as it is, null empty, any other value
// written with two-space indentation.
QString errorReplyText(const common::Json& body);
// The body of a successful send as the format parsers read it: a JSON object, or the
// AiGatewayFailure that says what it was instead (a web page, text that is not UTF-8, nesting too
// deep, nothing usable).
common::Json replyObjectOf(const QByteArray& body, const std::optional<QString>& contentType);

}  // namespace app::ai
