#include "app/core/tool_windows/coordinator/tool_window_capture_messages.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_failure.h"
#include "app/core/tool_windows/coordinator/tool_window_capture_hand_off.h"
#include "app/core/tool_windows/tool_windows_message_names.h"

namespace app {

using common::Json;

void addToolWindowCaptureMessages(MessageRegistry& registry, ToolWindowCaptureHandOff& handOff) {
  registry.add(kToolWindowRequestCapture, [&handOff](MessageContext call) -> QCoro::Task<Json> {
    const auto tag = call.payload.find(ToolWindowCaptureHandOff::kRequesterTagKey);
    std::optional<QString> requesterTag;
    if (tag != call.payload.end() && tag->is_string() && !tag->get<std::string>().empty()) {
      requesterTag = QString::fromStdString(tag->get<std::string>());
    }
    const std::optional<QString> refusal = co_await handOff.requestFromToolWindow(
        desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr), std::move(requesterTag));
    if (!refusal) co_return Json{{"accepted", true}};
    co_return Json{{"accepted", false}, {"reason", refusal->toStdString()}};
  });
}

void throwIfToolWindowCaptureRejected(const Json& reply) {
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
