#pragma once

#include <QStringList>

#include <memory>

#include "app/core/agent_browser/ai_agent_browser_service.h"
#include "app/core/agent_desktop/ai_agent_computer_service.h"
#include "app/core/agent_tools/ai_agent_ocr_service.h"
#include "app/core/agent_tools/ai_agent_tool_registry.h"
#include "app/core/agent_tools/ai_agent_translation_service.h"

namespace app {

// What a chat window hands to its tool set.
struct AiAgentToolSetServices {
  // Folders the file and colour tools read without extra approval.
  QStringList workspaceRoots;
  // The window's plain OCR and translation, when it has them: the batch steps use them.
  std::shared_ptr<AiAgentOcrService> ocr;
  std::shared_ptr<AiAgentTranslationService> translation;
  // The window's browser and desktop; when absent the tool set makes its own, which end with the
  // registry's tools (the browser is started only by the first browser tool).
  std::shared_ptr<AiAgentBrowserService> browser;
  std::shared_ptr<AiAgentComputerService> computer;
};

// The registry of one chat window, its tools in the order they are offered to the model.
std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services);

}  // namespace app
