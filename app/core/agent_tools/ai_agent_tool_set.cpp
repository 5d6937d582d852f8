#include "app/core/agent_tools/ai_agent_tool_set.h"

#include "app/core/agent_browser/cdp_agent_browser_service.h"
#include "app/core/agent_desktop/x11_agent_computer_service.h"
#include "app/core/agent_tools/ai_agent_batch_tools.h"
#include "app/core/agent_tools/ai_agent_browser_tools.h"
#include "app/core/agent_tools/ai_agent_color_tools.h"
#include "app/core/agent_tools/ai_agent_document_tools.h"
#include "app/core/agent_tools/ai_agent_file_tools.h"
#include "app/core/agent_tools/ai_agent_image_tools.h"
#include "app/core/agent_tools/ai_agent_script_tools.h"
#include "app/core/agent_tools/ai_agent_windows_tools.h"

namespace app {

std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services) {
  const AiAgentWorkspacePaths workspace(services.workspaceRoots);
  auto registry = AiAgentFileTools(workspace).createRegistry(capabilities);
  AiAgentBrowserTools(services.browser ? services.browser : std::make_shared<CdpAgentBrowserService>()).registerOn(*registry);
  // Here, as their groups land: OCR, translation, colour sampling, screenshot.
  AiAgentImageTools::registerCropOn(*registry);
  // The ten annotation editor tools take image.annotate's place in a window that has the editor.
  AiAgentImageTools::registerAnnotateOn(*registry);
  AiAgentDocumentTools::registerOn(*registry);
  AiAgentColorTools(workspace).registerOn(*registry);
  AiAgentBatchTools(std::make_shared<AiAgentBatchService>(services.ocr, services.translation)).registerOn(*registry);
  // Here: history.search.
  AiAgentScriptTools::registerOn(*registry);
  AiAgentWindowsTools(services.computer ? services.computer : std::make_shared<X11AgentComputerService>(),
                      std::move(capabilities))
      .registerOn(*registry);
  return registry;
}

}  // namespace app
