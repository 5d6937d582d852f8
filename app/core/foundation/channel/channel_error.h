#pragma once

#include <QString>

#include "common/coded_failure.h"
#include "common/json.h"

namespace app {

// An error reply from the host: upper-snake code and message. A method the host does not
// know arrives as `missingHandler()`.
class ChannelError : public common::CodedFailure {
 public:
  using CodedFailure::CodedFailure;
  static ChannelError missingHandler(const QString& channel, const QString& method) {
    return ChannelError(QStringLiteral("MISSING_PLUGIN"), QStringLiteral("No handler for %1 on %2").arg(method, channel));
  }
  bool isMissingHandler() const { return code() == QStringLiteral("MISSING_PLUGIN"); }
  // A call of a tool window that closed before, or while, it was answered.
  static ChannelError windowClosed() { return ChannelError(QStringLiteral("WINDOW_CLOSED"), QStringLiteral("工具窗口已关闭")); }
};

}  // namespace app
