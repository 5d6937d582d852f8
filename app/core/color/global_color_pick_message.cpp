#include "app/core/color/global_color_pick_message.h"

#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/tool_windows/tool_windows_message_names.h"

namespace app {

using common::Json;

// A requester waits for the picked sample only after an answer that says the pick began.
void reserveGlobalColorPickMessage(MessageRegistry& registry) {
  registry.reserve(kColorPickerGlobalRequested,
                   MessageRegistry::replyWith(Json{{"accepted", false}, {"reason", "color_picker_unavailable"}}));
}

void registerGlobalColorPickMessage(MessageRegistry& registry, std::function<QCoro::Task<void>(DesktopWindowKind)> start) {
  registry.add(kColorPickerGlobalRequested, [start = std::move(start)](MessageContext call) -> QCoro::Task<Json> {
    co_await start(desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr));
    co_return Json{{"accepted", true}};
  });
}

}  // namespace app
