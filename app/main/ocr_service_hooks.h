#pragma once

namespace app {

class OcrInferenceService;
struct ToolWindowServiceHooks;

// The OCR pages' requests (recognise, cancel, pipelines) answered by the local OCR service, which
// must outlive the hooks' use.
void installOcrServiceHooks(ToolWindowServiceHooks& hooks, OcrInferenceService& ocr);

}  // namespace app
