#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "common/json.h"

namespace platform {
class MethodChannel;
}

namespace app {

// Lenient readers of reply values from the worker and the host channel: none when the value is
// missing or of another type. Numbers with a fraction are cut to integers, as both peers send
// whole numbers.
std::optional<qint64> replyInteger(const common::Json* value);
std::optional<std::vector<qint64>> replyIntegerList(const common::Json* value);
std::optional<QStringList> replyTextList(const common::Json* value);
std::optional<QByteArray> replyBytes(const common::Json* value);  // a channel byte list

// One call of the host's channel: its value, ChannelError with the host's code and message, or
// NativeInferenceError "<method> returned null" for an empty reply.
QCoro::Task<common::Json> callHostInference(std::shared_ptr<platform::MethodChannel> channel, QString method,
                                            common::Json arguments);

}  // namespace app
