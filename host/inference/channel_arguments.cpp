#include "host/inference/channel_arguments.h"

namespace host {

bool isIntegerValue(const common::Json* value) { return value != nullptr && value->is_number_integer(); }

bool isByteList(const common::Json* value) { return value != nullptr && value->is_binary(); }

}  // namespace host
