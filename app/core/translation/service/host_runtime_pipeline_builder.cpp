#include "app/core/translation/service/host_runtime_pipeline_builder.h"

namespace app {

namespace {

// A coroutine of its own, so nothing it uses lives in a lambda's captures.
QCoro::Task<std::shared_ptr<TranslationPipeline>> loadHostRuntime(HostTranslationCall call,
                                                                  InferenceResourceCoordinator& coordinator,
                                                                  NativeTranslationRuntime::LoadRequest request) {
  std::shared_ptr<NativeTranslationRuntime> runtime =
      co_await NativeTranslationRuntime::load(std::move(call), coordinator, std::move(request));
  co_return std::make_shared<TranslationRuntimePipeline>(std::move(runtime));
}

}  // namespace

HostRuntimePipelineBuilder hostRuntimePipelineBuilder(HostTranslationCall call, InferenceResourceCoordinator& coordinator,
                                                      const common::Clock* clock) {
  return [call = std::move(call), &coordinator, clock](QString folder, TranslationModelSpec spec, InferencePriority priority) {
    NativeTranslationRuntime::LoadRequest request{
        .folder = std::move(folder),
        .decodingConfig = spec.decodingConfig(),
        .plan = translationLoadPlan(spec.modelId(), spec.contextTokens(), clock->wallMicros()),
        .modelId = spec.modelId(),
        .priority = priority,
        .promptFamily = translationPromptFamilyName(spec.promptFamily())};
    return loadHostRuntime(call, coordinator, std::move(request));
  };
}

}  // namespace app
