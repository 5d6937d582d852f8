#pragma once

#include <QStringList>

#include <memory>

#include "app/core/agent/browser/ai_agent_browser_service.h"
#include "app/core/agent/desktop/ai_agent_computer_service.h"
// The services with their adapters over a window's functions, which the window builds them from.
#include "app/core/agent/tools/ai_agent_color_sample_codec.h"
#include "app/core/agent/tools/ai_agent_history_tools.h"
#include "app/core/agent/tools/ai_agent_ocr_translation_codec.h"
#include "app/core/agent/tools/ai_agent_screenshot_codec.h"
#include "app/core/agent/tools/ai_agent_tool_registry.h"
#include "app/core/agent/tools/ai_agent_visual_annotation_codec.h"

namespace app {

// What a chat window hands to its tool set.
struct AiAgentToolSetServices {
  // Folders the file and colour tools read without extra approval.
  QStringList workspaceRoots;
  // The window's plain OCR and translation, when it has them: the batch steps use them.
  std::shared_ptr<AiAgentOcrService> ocr;
  std::shared_ptr<AiAgentTranslationService> translation;
  // What a tool-group window adds: the tools of the desktop's own windows, which the user watches.
  // A visual service takes the place of its plain one in the tools.
  std::shared_ptr<AiAgentVisualOcrService> visualOcr;
  std::shared_ptr<AiAgentVisualTranslationService> visualTranslation;
  std::shared_ptr<AiAgentVisualColorService> visualColor;
  std::shared_ptr<AiAgentScreenCaptureService> screenCapture;
  std::shared_ptr<AiAgentInteractiveCaptureService> interactiveCapture;
  std::shared_ptr<AiAgentVisualAnnotationService> visualAnnotation;
  std::shared_ptr<AiAgentHistoryService> history;
  // The window's browser and desktop; when absent the tool set makes its own, which end with the
  // registry's tools (the browser is started only by the first browser tool).
  std::shared_ptr<AiAgentBrowserService> browser;
  std::shared_ptr<AiAgentComputerService> computer;
};

// The registry of one chat window, its tools in the order they are offered to the model.
std::unique_ptr<AiAgentToolRegistry> buildAiAgentToolRegistry(AiAgentCapabilityPreferences capabilities,
                                                              const AiAgentToolSetServices& services);

}  // namespace app
