#include "host/inference/channel_arguments.h"

namespace host {

const common::Json* findArgument(const common::Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(key);
  return it == arguments.end() ? nullptr : &*it;
}

bool isIntegerValue(const common::Json* value) { return value != nullptr && value->is_number_integer(); }

bool isByteList(const common::Json* value) { return value != nullptr && value->is_binary(); }

std::int64_t readIntArgument(const common::Json& arguments, std::string_view key, std::int64_t fallback) {
  const common::Json* value = findArgument(arguments, key);
  return isIntegerValue(value) ? value->get<std::int64_t>() : fallback;
}

double readDoubleArgument(const common::Json& arguments, std::string_view key, double fallback) {
  const common::Json* value = findArgument(arguments, key);
  if (value == nullptr || !value->is_number()) return fallback;
  return value->is_number_integer() ? static_cast<double>(value->get<std::int64_t>()) : value->get<double>();
}

std::string readStringArgument(const common::Json& arguments, std::string_view key) {
  const common::Json* value = findArgument(arguments, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace host
