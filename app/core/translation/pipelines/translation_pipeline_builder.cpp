#include "app/core/translation/pipelines/translation_pipeline_builder.h"

#include "app/core/translation/catalog/translation_model_catalog.h"
#include "app/core/translation/pipelines/marian_pipeline.h"
#include "app/core/translation/pipelines/small100_onnx_pipeline.h"

namespace app {

namespace {

QCoro::Task<std::shared_ptr<TranslationPipeline>> buildPipeline(NativeModelLoader loader,
                                                                HostRuntimePipelineBuilder hostRuntime,
                                                                const common::Clock* clock, QString modelId,
                                                                QString folder, InferencePriority priority) {
  const auto spec = TranslationModelCatalog::specForModelId(modelId);
  if (spec && spec->backend() == TranslationBackendKind::small100Onnx)
    co_return co_await Small100OnnxPipeline::load(folder, priority, {loader, clock});
  if (spec && spec->backend() == TranslationBackendKind::llamaCpp) {
    if (!hostRuntime) co_return std::shared_ptr<TranslationPipeline>();
    co_return co_await hostRuntime(folder, *spec, priority);
  }
  if (modelId.startsWith(QLatin1String("translation/opus-mt-")))
    co_return co_await MarianPipeline::load(folder, priority, {loader, clock});
  co_return std::shared_ptr<TranslationPipeline>();
}

}  // namespace

TranslationPipelineBuilder defaultTranslationPipelineBuilder(NativeModelLoader loader,
                                                             HostRuntimePipelineBuilder hostRuntime,
                                                             const common::Clock* clock) {
  return [loader = std::move(loader), hostRuntime = std::move(hostRuntime), clock](
             QString modelId, QString folder, InferencePriority priority) {
    return buildPipeline(loader, hostRuntime, clock, std::move(modelId), std::move(folder), priority);
  };
}

}  // namespace app
