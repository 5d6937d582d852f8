#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QString>

#include "app/core/models/registry/local_model_manifest.h"

namespace app {

// min: the limit side may only enlarge an image; max: it may only shrink it.
enum class OcrLimitType { min, max };

// Per-model settings of one built-in OCR pipeline.
struct OcrPipelineSpec {
  QString id;
  int detLimitSide = 736;
  OcrLimitType detLimitType = OcrLimitType::min;
  std::array<double, 3> detMean{0.5, 0.5, 0.5};
  std::array<double, 3> detStd{0.5, 0.5, 0.5};
  double detThreshold = 0.3;
  double boxThreshold = 0.5;
  double unclipRatio = 1.6;
  int clsHeight = 48;
  int clsWidth = 192;
  double clsThreshold = 0.9;
  int recHeight = 48;
  int recMaxWidth = 2048;
  std::array<double, 3> recMean{0.5, 0.5, 0.5};
  std::array<double, 3> recStd{0.5, 0.5, 0.5};
  int detOutputChannels = 1;
  // The models were trained on blue, green, red planes.
  bool bgrInput = true;

  struct Size {
    int width;
    int height;
  };
  // The detection input: scaled by the limit, at most 4096 on the longest side, sides rounded up
  // to multiples of 32 (at least 32).
  Size detInputSize(int sourceWidth, int sourceHeight) const;
};

// A built-in pipeline: its settings and the manifest its model files come from.
struct OcrPipelineDescriptor {
  std::function<LocalModelManifest()> manifestFactory;
  OcrPipelineSpec spec;
};

inline const QString kDefaultOcrPipelineId = QStringLiteral("ocr/ppocrv6-small");

// "ocr/ppocrv6-small", "ocr/ppocrv5-server", "ocr/ppocrv6-medium", in this order.
const std::vector<std::pair<QString, OcrPipelineDescriptor>>& builtInOcrPipelines();
std::optional<OcrPipelineDescriptor> ocrPipelineDescriptor(const QString& pipelineId);

}  // namespace app
