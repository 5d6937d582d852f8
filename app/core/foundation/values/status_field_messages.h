#pragma once

#include <initializer_list>
#include <optional>
#include <utility>

#include <QString>

#include "common/json.h"

namespace app {

// The fields of the status broadcasts ("ocr.statusChanged", "translation.statusChanged"): the
// main window writes every one, null where unset, but a tab reads a missing field apart from a
// null one, so a field read from a payload keeps its absence (as a discarded value) and is
// written back only when it came.
using StatusFieldSlots = std::initializer_list<std::pair<const char*, common::Json*>>;
using StatusFields = std::initializer_list<std::pair<const char*, const common::Json*>>;
void readStatusFields(const common::Json& payload, StatusFieldSlots fields);
void writeStatusFields(common::Json& payload, StatusFields fields);  // keys in the order given
bool isAbsentStatusField(const common::Json& field);

// A field read leniently: of another type, null or missing reads as none.
std::optional<QString> statusTextOf(const common::Json& field);
std::optional<double> statusNumberOf(const common::Json& field);
std::optional<bool> statusFlagOf(const common::Json& field);

}  // namespace app
