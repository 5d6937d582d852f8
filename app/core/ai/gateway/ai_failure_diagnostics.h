#pragma once

#include <QString>

namespace app::ai {

struct AiResponseClassification {
  QString category;  // "quota", "context", ... "service"
  QString message;   // Chinese, for the user
  bool retryable = false;
};

// Reads a provider's error reply: body rules first, then the status.
AiResponseClassification classifyAiResponse(int statusCode, const QString& text);

// The text with bearer tokens, credential fields, secret API keys and URL credentials hidden.
QString redactAiDiagnostics(const QString& text);

// The provider's own short reason in an error body ("error.message", "message", "detail", or a
// short plain text), redacted and cut to 300 units; empty when it gives none.
QString providerReason(const QString& text);

// Redacted, and cut to 8000 UTF-16 units (never inside a surrogate pair) plus a truncation note.
QString providerBodyForFailure(const QString& text);

}  // namespace app::ai
