#pragma once

#include <functional>
#include <string_view>

#include <QString>

namespace common {

// Prints "[area] message" as one debug line (qDebug, which goes to stderr), after redaction.
void debugLog(std::string_view area, const QString& message);

// The line as debugLog would print it, after redaction; for callers that write it elsewhere too.
QString formatLogLine(std::string_view area, const QString& message);

// Redaction of secrets in every whole line before it is printed. One hook for the whole process,
// shared by every engine: the program installs it once at start-up, before any engine runs, and
// it stays for the life of the process. Later installs change nothing and answer false; an
// empty hook is refused. Without a hook lines are printed as they are. Thread-safe.
using RedactionHook = std::function<QString(const QString&)>;
bool installRedactionHook(RedactionHook hook);
QString redact(const QString& line);

}  // namespace common
