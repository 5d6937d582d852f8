#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QStringList>

#include "common/json.h"

namespace app {

// Lenient readers of reply maps from the worker and the host channel: none when the field is
// missing or of another type. Numbers with a fraction are cut to integers, as both peers send
// whole numbers.
const common::Json* replyMember(const common::Json& map, const char* key);
std::optional<qint64> replyInteger(const common::Json* value);
std::optional<std::vector<qint64>> replyIntegerList(const common::Json* value);
std::optional<QStringList> replyTextList(const common::Json* value);
std::optional<QByteArray> replyBytes(const common::Json* value);  // a channel byte list

}  // namespace app
