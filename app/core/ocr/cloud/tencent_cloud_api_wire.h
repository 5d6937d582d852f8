#pragma once

#include <QByteArray>
#include <QStringList>

#include "app/core/ai/gateway/ai_http_exchange.h"

namespace app {

// The JSON bodies of the cloud OCR API's "GeneralAccurateOCR" action.

// {"ImageBase64": the image in base64}.
QByteArray encodeTencentOcrRequest(const QByteArray& image);
// The "DetectedText" of every detection of the reply's "Response" object. Fails with
// TencentCloudFailure for an error reply (by its "Error" code, else its status) or a reply without
// a response; with std::runtime_error for a field of the wrong type.
QStringList decodeTencentOcrReply(const ai::AiHttpReply& reply);

}  // namespace app
