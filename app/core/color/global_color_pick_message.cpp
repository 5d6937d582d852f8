#include "app/core/color/global_color_pick_message.h"

#include "app/core/foundation/messaging/typed_handler.h"
#include "app/core/tool_windows/global_color_pick_messages.h"

namespace app {

// A requester waits for the picked sample only after an answer that says the pick began.
void reserveGlobalColorPickMessage(MessageRegistry& registry) {
  registry.reserve(kColorPickerGlobalRequested,
                   MessageRegistry::replyWith(kColorPickerGlobalRequestedMessage.reply.encode(
                       {.accepted = false, .reason = QStringLiteral("color_picker_unavailable")})));
}

void registerGlobalColorPickMessage(MessageRegistry& registry, std::function<QCoro::Task<void>(DesktopWindowKind)> start) {
  registry.add(kColorPickerGlobalRequestedMessage,
               [start = std::move(start)](GlobalColorPickRequest, MessageContext call) -> QCoro::Task<GlobalColorPickReply> {
                 co_await start(desktopWindowKindFromName(call.kind).value_or(DesktopWindowKind::ocr));
                 co_return GlobalColorPickReply{.accepted = true};
               });
}

}  // namespace app
