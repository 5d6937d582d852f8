#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Resize / Upsample over [N, C, H, W] or [N, C, L]: nearest or bilinear, only the spatial dims resized.
// Exactly one of scales and sizes sets the output size (sizes wins when both are given).
Tensor opResize(const Tensor& x, const std::string& coordinateMode, const std::string& mode,
                const std::string& nearestMode, const std::optional<std::vector<double>>& scales,
                const std::optional<std::vector<int64_t>>& sizes = std::nullopt, const char* op = "Resize");

struct RoiAlignOptions {
    bool halfPixel = true;
    bool max = false;
    int64_t outputHeight = 1;
    double spatialScale = 1.0;
    int64_t outputWidth = 1;
    int64_t samplingRatio = 0;
};

// Regions [R, 4] as (x1, y1, x2, y2); batch indices [R]. Output [R, C, outputHeight, outputWidth].
Tensor opRoiAlign(const Tensor& x, const Tensor& rois, const Tensor& batchIndices, const RoiAlignOptions& options);

// Samples X [N, C, H, W] at the normalised (x, y) pairs of grid [N, Hout, Wout, 2].
Tensor opGridSample(const Tensor& x, const Tensor& grid, bool alignCorners, const std::string& mode,
                    const std::string& paddingMode);

}  // namespace onnxi
