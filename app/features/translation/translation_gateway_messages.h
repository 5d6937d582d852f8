#pragma once
// The translation window's messages to the main window and the replies it reads back.

#include <QString>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/core/translation/cloud/cloud_translation_service.h"
#include "app/features/translation/translation_gateway_types.h"
#include "app/features/translation/translation_reply.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "common/json.h"

namespace app {

// A failure of the call is thrown (ChannelError for a coded one).
using TranslationMessageCall = EnvelopedCall;

// Sends `payload` as `method` in an envelope of kind translation with `requestId`.
QCoro::Task<common::Json> sendTranslationMessage(const TranslationMessageCall& call, MessageName method,
                                                 common::Json payload, QString requestId);

// A translation, warm-up or recognition: the main window's reply map decoded. A reply that is no
// map reads as `nonMapReply`; a failed call as the stable failure reply (for a coded channel error,
// by its code and details).
QCoro::Task<TranslationReply> sendTranslationRequest(const TranslationMessageCall& call, MessageName method,
                                                     common::Json payload, QString requestId,
                                                     TranslationReply nonMapReply);

// The payloads, keys in wire order. A segment request's empty context is left out.
common::Json encodeTranslationSegmentRequest(const TranslationSegmentRequest& request);
common::Json encodeProfileTranslationRequest(const QString& requestId, const std::optional<QString>& profile,
                                             const QString& source, const QString& target, const QString& text);
common::Json encodeTranslationPrewarmRequest(const QString& requestId, const std::optional<QString>& parentRequestId,
                                             const QString& modelId, const QString& profile);
common::Json encodeOcrRecognizeRequest(const QString& requestId, const QString& attemptId,
                                       const std::optional<QString>& parentRequestId, const QString& imagePath);
common::Json encodeRequestIdPayload(const QString& requestId);  // a cancellation
common::Json encodeModelIdPayload(const QString& modelId);      // a model action
common::Json encodeTranslationPairsRequest(const std::optional<QString>& profile);
common::Json encodeTranslationResultRendered(const QString& requestId, const std::optional<QString>& parentRequestId,
                                             const std::optional<TranslationTiming>& evidence, bool success);

// The replies: the reply map of a translation, warm-up or recognition read once; the warm-up's
// answer to a reply that is no map.
TranslationReply decodeTranslationReply(const common::Json& reply);
TranslationReply badWarmUpReply();
// The stable failure of a call that failed without a code: "inferenceUnavailable".
TranslationReply stableGatewayReply();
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

// The map items of a reply's list ("models", "pairs", "profiles"), decoded; anything else reads as
// an empty list.
std::vector<TranslationModelStatusEntry> decodeTranslationModelList(const common::Json& reply);
std::vector<TranslationPairEntry> decodeTranslationPairList(const common::Json& reply);
std::vector<TranslationProfileEntry> decodeTranslationProfileList(const common::Json& reply);
// A "translation.statusChanged" payload (a map).
TranslationModelStatusUpdate decodeTranslationStatusChanged(const common::Json& payload);

}  // namespace app
