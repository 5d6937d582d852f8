#pragma once

#include <cstdint>

namespace onnxi {

// The sizes of one two-dimensional convolution call, padding resolved.
struct ConvGeometry {
    int64_t n, c, h, w;  // input
    int64_t o, cg, og, kh, kw;
    int64_t outH, outW;
    int64_t sh, sw, dh, dw;
    int64_t padTop, padLeft, padBottom, padRight;
    int64_t bandStart = 0, rows = 0;  // output rows bandStart .. bandStart + rows - 1 are computed
};

}  // namespace onnxi
