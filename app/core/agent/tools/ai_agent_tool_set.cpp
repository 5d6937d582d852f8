#include "app/core/agent/tools/ai_agent_tool_set.h"

#include "app/core/agent/browser/cdp_agent_browser_service.h"
#include "app/core/agent/desktop/x11_agent_computer_service.h"
#include "app/core/agent/tools/ai_agent_batch_tools.h"
#include "app/core/agent/tools/ai_agent_browser_tools.h"
#include "app/core/agent/tools/ai_agent_color_tools.h"
#include "app/core/agent/tools/ai_agent_document_tools.h"
#include "app/core/agent/tools/ai_agent_file_tools.h"
#include "app/core/agent/tools/ai_agent_image_tools.h"
#include "app/core/agent/tools/ai_agent_script_tools.h"
#include "app/core/agent/tools/ai_agent_windows_tools.h"

namespace app {

std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services) {
  const AiAgentWorkspacePaths workspace(services.workspaceRoots);
  auto registry = AiAgentFileTools(workspace).createRegistry(capabilities);
  AiAgentBrowserTools(services.browser ? services.browser : std::make_shared<CdpAgentBrowserService>()).registerOn(*registry);
  if (services.visualOcr) {
    AiAgentVisualOcrTools(services.visualOcr).registerOn(*registry);
  } else if (services.ocr) {
    AiAgentOcrTools(services.ocr).registerOn(*registry);
  }
  if (services.visualTranslation) {
    AiAgentVisualTranslationTools(services.visualTranslation).registerOn(*registry);
  } else if (services.translation) {
    AiAgentTranslationTools(services.translation).registerOn(*registry);
  }
  if (services.visualColor) AiAgentVisualColorTools(services.visualColor).registerOn(*registry);
  if (services.interactiveCapture) {
    AiAgentInteractiveScreenCaptureTools(services.interactiveCapture).registerOn(*registry);
  } else if (services.screenCapture) {
    AiAgentScreenCaptureTools(services.screenCapture).registerOn(*registry);
  }
  AiAgentImageTools::registerCropOn(*registry);
  // The ten annotation editor tools take image.annotate's place in a window that has the editor.
  if (services.visualAnnotation) {
    AiAgentVisualAnnotationTools(services.visualAnnotation).registerOn(*registry);
  } else {
    AiAgentImageTools::registerAnnotateOn(*registry);
  }
  AiAgentDocumentTools::registerOn(*registry);
  AiAgentColorTools(workspace).registerOn(*registry);
  AiAgentBatchTools(std::make_shared<AiAgentBatchService>(services.ocr, services.translation)).registerOn(*registry);
  if (services.history) AiAgentHistoryTools(services.history).registerOn(*registry);
  AiAgentScriptTools::registerOn(*registry);
  AiAgentWindowsTools(services.computer ? services.computer : std::make_shared<X11AgentComputerService>(),
                      std::move(capabilities))
      .registerOn(*registry);
  return registry;
}

}  // namespace app
