#include "app/features/history/history_open_messages.h"

#include <memory>

#include "app/core/annotation/annotation_messages.h"
#include "app/core/history/history_messages.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_messages.h"
#include "app/features/history/history_record_launcher.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void failInvalidAnnotationRecord() { throw ChannelError(QStringLiteral("ANNOTATION_HISTORY_INVALID"), QString()); }

// One call made on the same registry on behalf of the original sender, its request written by the
// message's codec.
template <class Request, class Reply>
MessageContext forwarded(const MessageContext& from, const Message<Request, Reply>& message, Request request) {
  MessageContext call;
  call.senderWindowId = from.senderWindowId;
  call.kind = from.kind;
  call.requestId = from.requestId;
  call.method = message.name.toQString();
  call.payload = encodeHalf(message.request, std::move(request));
  return call;
}

QCoro::Task<HistoryOpenReply> openRecord(MessageRegistry* registry, std::shared_ptr<HistoryRecordLauncher> launcher,
                                         HistoryOpenRequest request, MessageContext call) {
  const ToolTransfer transfer = co_await launcher->buildTransfer(request.recordId);
  MessageContext opening = forwarded(call, kToolWindowOpenTargetMessage, ToolWindowOpenTargetRequest{transfer});
  QCoro::Task<Json> dispatching = registry->dispatch(std::move(opening));
  co_await std::move(dispatching);
  co_return HistoryOpenReply{.target = transfer.target, .recordId = request.recordId};
}

QCoro::Task<AnnotationEditorAnswer> openAnnotationRecord(MessageRegistry* registry,
                                                         std::shared_ptr<HistoryRecordLauncher> launcher,
                                                         const common::Clock* clock, AnnotationOpenHistoryRequest request,
                                                         MessageContext call) {
  // An absent or mistyped id reads as empty: refused as a blank one is.
  if (request.recordId.trimmed().isEmpty()) throw ChannelError(QStringLiteral("INVALID_HISTORY_RECORD_ID"), QString());
  ToolTransfer transfer = co_await launcher->buildTransfer(request.recordId);
  const auto moduleState = transfer.modulePayload.find("moduleState");
  if (transfer.target != DesktopWindowKind::annotationEditor || !transfer.input || moduleState == transfer.modulePayload.end() ||
      !moduleState->is_object())
    failInvalidAnnotationRecord();
  transfer.transferId = QStringLiteral("agent-history-") + QString::number(clock->wallMicros());
  MessageContext loading = forwarded(call, kAnnotationEditorLoadImageMessage,
                                     AnnotationLoadImageRequest{.transfer = std::move(transfer), .expectedRecordId = request.recordId});
  QCoro::Task<Json> dispatching = registry->dispatch(std::move(loading));
  Json answer = co_await std::move(dispatching);
  // The editor's answer passes on as it came.
  co_return AnnotationEditorAnswer{.map = std::move(answer)};
}

}  // namespace

void registerHistoryOpenMessages(MessageRegistry& registry, HistoryService& service, const common::Clock& clock) {
  auto launcher = std::make_shared<HistoryRecordLauncher>(service);
  MessageRegistry* forwardTo = &registry;
  registry.add(kHistoryOpen, [forwardTo, launcher](HistoryOpenRequest request, MessageContext call) {
    return openRecord(forwardTo, launcher, std::move(request), std::move(call));
  });
  registry.add(kAnnotationEditorOpenHistoryMessage,
               [forwardTo, launcher, clock = &clock](AnnotationOpenHistoryRequest request, MessageContext call) {
                 return openAnnotationRecord(forwardTo, launcher, clock, std::move(request), std::move(call));
               });
}

}  // namespace app
