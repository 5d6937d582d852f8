#pragma once

#include <functional>

#include "app/core/translation/catalog/translation_model_definition.h"
#include "app/core/translation/pipelines/onnx_session_loading.h"
#include "app/core/translation/pipelines/translation_pipeline_cache.h"

namespace app {

// Builds the host runtime pipeline of a GGUF model (its folder, spec and priority).
using HostRuntimePipelineBuilder = std::function<QCoro::Task<std::shared_ptr<TranslationPipeline>>(
    QString versionFolder, TranslationModelSpec spec, InferencePriority priority)>;

// The engine by the model's backend: SMaLL-100 for `small100Onnx`, the host runtime for `llamaCpp`
// (none while no host builder is given), Marian for an id "translation/opus-mt-*" without a spec.
TranslationPipelineBuilder defaultTranslationPipelineBuilder(NativeModelLoader loader,
                                                             HostRuntimePipelineBuilder hostRuntime = {},
                                                             const common::Clock* clock = &common::systemClock());

}  // namespace app
