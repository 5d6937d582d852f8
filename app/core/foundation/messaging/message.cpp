#include "app/core/foundation/messaging/message.h"

namespace app {

using common::Json;

NoPayload decodeNoPayload(const Json&) { return {}; }

Json encodeNoPayload(const NoPayload&) { return Json::object(); }

Json encodeNullPayload(const NoPayload&) { return Json(); }

NoReply decodeNoReply(const Json&) { return {}; }

Json encodeNoReply(const NoReply&) { return Json(); }

}  // namespace app
