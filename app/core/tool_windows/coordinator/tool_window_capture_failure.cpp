#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"

namespace app {

void throwIfToolWindowCaptureRejected(const common::Json& reply) {
  if (!reply.is_object()) throw ToolWindowCaptureRejected(QStringLiteral("capture_response_missing"));
  const auto accepted = reply.find("accepted");
  if (accepted != reply.end() && accepted->is_boolean()) {
    if (accepted->get<bool>()) return;
    const auto reason = reply.find("reason");
    const bool usable = reason != reply.end() && reason->is_string() && !reason->get<std::string>().empty();
    throw ToolWindowCaptureRejected(usable ? QString::fromStdString(reason->get<std::string>())
                                           : QStringLiteral("capture_rejected"));
  }
  throw ToolWindowCaptureRejected(QStringLiteral("capture_response_invalid"));
}

}  // namespace app
