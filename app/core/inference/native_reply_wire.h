#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QStringList>

#include "common/json.h"

namespace app {

// Lenient readers of reply values from the worker and the host channel: none when the value is
// missing or of another type. Numbers with a fraction are cut to integers, as both peers send
// whole numbers.
std::optional<qint64> replyInteger(const common::Json* value);
std::optional<std::vector<qint64>> replyIntegerList(const common::Json* value);
std::optional<QStringList> replyTextList(const common::Json* value);
std::optional<QByteArray> replyBytes(const common::Json* value);  // a channel byte list

}  // namespace app
