#pragma once
// Calls between engines: reading a reply and answering an incoming call from a coroutine.

#include <QString>

#include <qcoro/qcorotask.h>

#include "common/json.h"
#include "platform/engine/method_channel.h"

namespace app {

// The value of a call's reply; an error reply throws ChannelError with its code, message and
// details, a method the window does not know throws the missing-handler error. The value is moved
// out of `result`.
common::Json replyValue(platform::MethodResult result, const QString& window, const QString& method);

// Answers one incoming call with the outcome of `answer`: the value, the ChannelError's code, or
// for any other failure an error carrying its text. Never lets an exception reach the loop.
void answerCall(QCoro::Task<common::Json> answer, platform::MethodReply reply);

}  // namespace app
