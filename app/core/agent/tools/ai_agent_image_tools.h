#pragma once

#include "app/core/agent/tools/ai_agent_tool_registry.h"

namespace app {

// image.crop and image.annotate: file-to-file image tools that hand the written PNG back to the
// model as an image attachment. Registered apart, at their own places in the tool set.
class AiAgentImageTools {
 public:
  static AiAgentToolDefinition cropDefinition();
  static AiAgentToolDefinition annotateDefinition();
  static void registerCropOn(AiAgentToolRegistry& registry);
  static void registerAnnotateOn(AiAgentToolRegistry& registry);
};

}  // namespace app
