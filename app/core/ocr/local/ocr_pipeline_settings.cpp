#include "app/core/ocr/local/ocr_pipeline_settings.h"

#include <algorithm>
#include <cmath>

#include "app/core/models/registry/extra_model_manifests.h"
#include "app/core/ocr/local/ocr_model_manifests.h"

namespace app {

OcrPipelineSpec::Size OcrPipelineSpec::detInputSize(int sourceWidth, int sourceHeight) const {
  const int longest = std::max(sourceWidth, sourceHeight);
  double scale = 1;
  if (longest > 0) {
    scale = static_cast<double>(detLimitSide) / longest;
    scale = detLimitType == OcrLimitType::min ? std::max(scale, 1.0) : std::min(scale, 1.0);
  }
  double width = sourceWidth * scale, height = sourceHeight * scale;
  if (std::max(width, height) > 4096) {
    const double shrink = 4096 / std::max(width, height);
    width *= shrink;
    height *= shrink;
  }
  const auto round32 = [](double side) {
    const int up = static_cast<int>(std::ceil(side));
    return (std::max(32, up) + 31) / 32 * 32;
  };
  return {round32(width), round32(height)};
}

const std::vector<std::pair<QString, OcrPipelineDescriptor>>& builtInOcrPipelines() {
  static const std::vector<std::pair<QString, OcrPipelineDescriptor>> table = [] {
    // The small detector is normalised as it was trained (ImageNet statistics): with 0.5 and 0.5
    // it loses small text on large, mostly empty screenshots.
    OcrPipelineSpec small{.id = "ocr/ppocrv6-small",
                          .detMean = {0.485, 0.456, 0.406},
                          .detStd = {0.229, 0.224, 0.225}};
    OcrPipelineSpec server{.id = "ocr/ppocrv5-server", .detLimitSide = 1920, .detLimitType = OcrLimitType::max,
                           .clsHeight = 80, .clsWidth = 160};
    OcrPipelineSpec medium{.id = "ocr/ppocrv6-medium"};
    std::vector<std::pair<QString, OcrPipelineDescriptor>> pipelines{
        {small.id, {ocrPpOcrV6Small, small}},
        {server.id, {ocrPpOcrV5Server, server}},
        {medium.id, {ocrPpOcrV6Medium, medium}},
    };
    // Extra OCR models run with the standard settings.
    for (LocalModelManifest& manifest : extraManifestsOf(ExtraModel::Group::ocr)) {
      OcrPipelineSpec spec{.id = manifest.id};
      pipelines.push_back({manifest.id, {[manifest] { return manifest; }, spec}});
    }
    return pipelines;
  }();
  return table;
}

std::optional<OcrPipelineDescriptor> ocrPipelineDescriptor(const QString& pipelineId) {
  for (const auto& [id, descriptor] : builtInOcrPipelines())
    if (id == pipelineId) return descriptor;
  return std::nullopt;
}

}  // namespace app
