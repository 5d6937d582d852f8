#pragma once
// The translation window's messages to the main window and the replies it reads back.

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/ocr/messages/ocr_call_messages.h"
#include "app/core/translation/cloud/cloud_translation_service.h"
#include "app/features/translation/translation_gateway_types.h"
#include "app/core/translation/messages/translation_answer_messages.h"
#include "app/core/translation/messages/translation_reply.h"
#include "app/core/foundation/values/translation_status_change.h"
#include "app/core/tool_windows/dock_timing/dock_timing_messages.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "common/json.h"

namespace app {

// A failure of the call is thrown (ChannelError for a coded one).
using TranslationMessageCall = EnvelopedCall;

// A recognition: the main window's reply map decoded. A reply that is no map reads as the stable
// gateway failure; a failed call as the stable failure reply (for a coded channel error, by its code
// and details).
QCoro::Task<TranslationReply> recognitionReply(QCoro::Task<OcrRecognizeAnswer> sending);
// A typed translation or warm-up: its reply, or for a failed call the stable failure reply as above.
QCoro::Task<TranslationReply> replyOrFailure(QCoro::Task<TranslationReply> sending);

// The payloads, keys in wire order.
DockTranslationRenderedReport translationRenderedReport(const QString& requestId, const std::optional<QString>& parentRequestId,
                                                        const std::optional<TranslationTiming>& evidence, bool success);

// The timing map: the main window's with the window's facts over it.
common::Json encodeTranslationTiming(const TranslationTiming& timing);

// A cloud translation's outcome as a reply, "cloudMode" "smart"; or "fast" for the fast tier.
TranslationReply cloudTranslationReply(const CloudTranslationOutcome& outcome);
TranslationReply fastCloudTranslationReply(const CloudTranslationOutcome& outcome);
// The fast tier's refusals before any request: another provider, or no source language.
TranslationReply fastCloudUnsupportedProvider();
TranslationReply fastCloudSourceLanguageRequired();
// A failure the fast tier's request threw, with the call's ids and the provider's answer.
TranslationReply fastCloudFailure(const TranslationCloudCall& call, const CloudTranslationFailure& failure);

// A "translation.statusChanged" payload (a map).
TranslationModelStatusUpdate decodeTranslationStatusChanged(const common::Json& payload);
// The same for the change as the message brings it.
TranslationModelStatusUpdate translationStatusUpdateOf(const TranslationStatusChange& change);

}  // namespace app
