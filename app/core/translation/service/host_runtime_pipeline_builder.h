#pragma once

#include "app/core/translation/pipelines/translation_pipeline_builder.h"
#include "app/core/translation/service/native_translation_runtime.h"

namespace app {

// Loads a GGUF model of the catalog into the host's llama.cpp runtime and wraps it as a pipeline.
HostRuntimePipelineBuilder hostRuntimePipelineBuilder(HostTranslationCall call, InferenceResourceCoordinator& coordinator,
                                                      const common::Clock* clock = &common::systemClock());

}  // namespace app
