#include "app/core/agent_tools/ai_agent_tool_set.h"

#include "app/core/agent_browser/cdp_agent_browser_service.h"
#include "app/core/agent_desktop/x11_agent_computer_service.h"
#include "app/core/agent_tools/ai_agent_browser_tools.h"
#include "app/core/agent_tools/ai_agent_document_tools.h"
#include "app/core/agent_tools/ai_agent_file_tools.h"
#include "app/core/agent_tools/ai_agent_script_tools.h"
#include "app/core/agent_tools/ai_agent_windows_tools.h"

namespace app {

std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services) {
  auto registry = AiAgentFileTools(AiAgentWorkspacePaths(services.workspaceRoots)).createRegistry(capabilities);
  AiAgentBrowserTools(services.browser ? services.browser : std::make_shared<CdpAgentBrowserService>()).registerOn(*registry);
  // Here, as their groups land: OCR, translation, colour sampling, screenshot, image.crop, annotation.
  AiAgentDocumentTools::registerOn(*registry);
  // Here: color.extract/export, batch.process, history.search.
  AiAgentScriptTools::registerOn(*registry);
  AiAgentWindowsTools(services.computer ? services.computer : std::make_shared<X11AgentComputerService>(),
                      std::move(capabilities))
      .registerOn(*registry);
  return registry;
}

}  // namespace app
