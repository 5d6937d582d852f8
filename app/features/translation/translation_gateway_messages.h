#pragma once
// The translation window's messages to the main window and the replies it reads back.

#include <QString>

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/messaging/message_name.h"
#include "app/features/translation/translation_gateway_types.h"
#include "app/shared/tool_session/enveloped_call_messages.h"
#include "common/json.h"

namespace app {

// A failure of the call is thrown (ChannelError for a coded one).
using TranslationMessageCall = EnvelopedCall;

// Sends `payload` as `method` in an envelope of kind translation with `requestId`.
QCoro::Task<common::Json> sendTranslationMessage(const TranslationMessageCall& call, MessageName method,
                                                 common::Json payload, QString requestId);

// The payload of a translation with its segment fields, keys in wire order.
common::Json encodeTranslationSegmentRequest(const TranslationSegmentRequest& request);

// The stable failure maps of translation, warm-up and OCR calls: for a coded channel error, and
// for any other failure of the call.
QString stableTranslationFailureCode(const QString& code);
common::Json platformTranslationFailure(const QString& errorCode, const common::Json& details);
common::Json stableGatewayFailure();

// The map items of a reply's list ("models", "pairs", "profiles"), decoded; anything else reads as
// an empty list.
std::vector<TranslationModelStatusEntry> decodeTranslationModelList(const common::Json& reply);
std::vector<TranslationPairStatus> decodeTranslationPairList(const common::Json& reply);
std::vector<TranslationProfileStatus> decodeTranslationProfileList(const common::Json& reply);
// A "translation.statusChanged" payload (a map).
TranslationModelStatusUpdate decodeTranslationStatusChanged(const common::Json& payload);

}  // namespace app
