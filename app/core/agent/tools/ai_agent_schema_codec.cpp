#include "app/core/agent/tools/ai_agent_schema_codec.h"

namespace app {

using common::Json;

Json schemaOf(const char* type, const char* description) {
  Json schema = Json::object({{"type", type}});
  if (description) schema["description"] = description;
  return schema;
}

Json objectSchema(Json properties, Json required, bool open) {
  Json schema = Json::object({{"type", "object"}, {"properties", std::move(properties)}});
  if (!required.empty()) schema["required"] = std::move(required);
  if (!open) schema["additionalProperties"] = false;
  return schema;
}

Json noArguments() { return objectSchema(Json::object()); }

}  // namespace app
