#include "app/core/agent_tools/ai_agent_tool_set.h"

#include "app/core/agent_tools/ai_agent_document_tools.h"
#include "app/core/agent_tools/ai_agent_file_tools.h"
#include "app/core/agent_tools/ai_agent_script_tools.h"

namespace app {

std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services) {
  auto registry = AiAgentFileTools(AiAgentWorkspacePaths(services.workspaceRoots)).createRegistry(std::move(capabilities));
  // Here, as their groups land: browser, OCR, translation, colour sampling, screenshot,
  // image.crop, annotation.
  AiAgentDocumentTools::registerOn(*registry);
  // Here: color.extract/export, batch.process, history.search.
  AiAgentScriptTools::registerOn(*registry);
  // After shell.run: the windows tools.
  return registry;
}

}  // namespace app
