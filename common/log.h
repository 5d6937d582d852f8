#pragma once

#include <functional>
#include <string_view>

#include <QString>

namespace common {

// Prints "[area] message" as one debug line (qDebug, which goes to stderr), after the redaction hook.
void debugLog(std::string_view area, const QString& message);

// The line as debugLog would print it, after redaction; for callers that write it elsewhere too.
QString formatLogLine(std::string_view area, const QString& message);

// Applied to every whole line before it is printed. Empty function = no redaction. Thread-safe.
using RedactionHook = std::function<QString(const QString&)>;
void setRedactionHook(RedactionHook hook);
QString redact(const QString& line);

}  // namespace common
