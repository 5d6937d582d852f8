#include "app/main/ocr_service_hooks.h"

#include "app/core/ocr/ocr_inference_service.h"
#include "app/core/tool_windows/tool_window_service_hooks.h"

namespace app {

void installOcrServiceHooks(ToolWindowServiceHooks& hooks, OcrInferenceService& ocr) {
  OcrInferenceService* service = &ocr;
  hooks.ocrRecognizeHandler = [service](common::Json payload) { return service->recognize(std::move(payload)); };
  hooks.ocrCancelHandler = [service](QString requestId) { return service->cancel(std::move(requestId)); };
  hooks.ocrPipelinesHandler = [service] { return service->pipelines(); };
}

}  // namespace app
