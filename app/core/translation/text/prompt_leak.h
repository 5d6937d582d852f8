#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace app {

// Chat-template markers, echoed prompt instructions or an echoed "Language:" label line.
bool containsPromptLeakSignal(const QString& text);
// The trimmed variant of a diagnostic request; ordinary requests never choose their prompt.
std::optional<QString> promptVariantForRequest(bool diagnosticOnly, const QVariant& value);

}  // namespace app
