#include "app/features/history/history_open_messages.h"

#include <memory>

#include "app/core/annotation/annotation_message_names.h"
#include "app/core/foundation/values/tool_input_messages.h"
#include "app/core/history/history_message_names.h"
#include "app/core/history/history_messages.h"
#include "app/core/foundation/messaging/registry_messages.h"
#include "app/core/foundation/channel/channel_error.h"
#include "app/core/tool_windows/tool_windows_message_names.h"
#include "app/features/history/history_record_launcher.h"

namespace app {

using common::Json;

namespace {

[[noreturn]] void failInvalidAnnotationRecord() { throw ChannelError(QStringLiteral("ANNOTATION_HISTORY_INVALID"), QString()); }

// One call made on the same registry on behalf of the original sender.
MessageContext forwarded(const MessageContext& from, MessageName method, Json payload) {
  MessageContext call;
  call.senderWindowId = from.senderWindowId;
  call.kind = from.kind;
  call.requestId = from.requestId;
  call.method = method.toQString();
  call.payload = std::move(payload);
  return call;
}

QCoro::Task<HistoryOpenReply> openRecord(MessageRegistry* registry, std::shared_ptr<HistoryRecordLauncher> launcher,
                                         HistoryOpenRequest request, MessageContext call) {
  const ToolTransfer transfer = co_await launcher->buildTransfer(request.recordId);
  Json open = Json::object();
  open["transfer"] = toJson(transfer);
  MessageContext opening = forwarded(call, kToolWindowOpenTarget, std::move(open));
  co_await registry->dispatch(std::move(opening));
  co_return HistoryOpenReply{.target = transfer.target, .recordId = request.recordId};
}

QCoro::Task<Json> openAnnotationRecord(MessageRegistry* registry, std::shared_ptr<HistoryRecordLauncher> launcher,
                                       const common::Clock* clock, MessageContext call) {
  const QString recordId = historyRecordIdOf(call.payload, false);
  const ToolTransfer transfer = co_await launcher->buildTransfer(recordId);
  const auto moduleState = transfer.modulePayload.find("moduleState");
  if (transfer.target != DesktopWindowKind::annotationEditor || !transfer.input || moduleState == transfer.modulePayload.end() ||
      !moduleState->is_object())
    failInvalidAnnotationRecord();
  Json json = toJson(transfer);
  json["transferId"] = (QStringLiteral("agent-history-") + QString::number(clock->wallMicros())).toStdString();
  Json payload = Json::object();
  payload["transfer"] = std::move(json);
  payload["expectedRecordId"] = recordId.toStdString();
  MessageContext loading = forwarded(call, kAnnotationEditorLoadImage, std::move(payload));
  co_return co_await registry->dispatch(std::move(loading));
}

}  // namespace

void registerHistoryOpenMessages(MessageRegistry& registry, HistoryService& service, const common::Clock& clock) {
  auto launcher = std::make_shared<HistoryRecordLauncher>(service);
  MessageRegistry* forwardTo = &registry;
  registry.add(kHistoryOpen, [forwardTo, launcher](HistoryOpenRequest request, MessageContext call) {
    return openRecord(forwardTo, launcher, std::move(request), std::move(call));
  });
  registry.add(kAnnotationEditorOpenHistory, [forwardTo, launcher, clock = &clock](MessageContext call) {
    return openAnnotationRecord(forwardTo, launcher, clock, std::move(call));
  });
}

}  // namespace app
