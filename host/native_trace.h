#pragma once

#include <QString>
#include <string_view>

namespace host {

inline constexpr char kNativeTraceFileName[] = "tolvane-native-trace.log";

// Where the trace goes: the per-user private temp folder; empty when that folder is unusable.
QString nativeTracePath();

// Appends "<ms since boot> pid=<pid> <text>\n". Opened and closed per line, never through a
// symbolic link; a line that cannot be written is lost without a report.
void writeNativeTrace(std::string_view text);
void writeNativeTrace(const QString& text);
inline void writeNativeTrace(const char* text) { writeNativeTrace(std::string_view(text)); }

}  // namespace host
