#pragma once

#include "onnx_interpreter/kernels/conv_geometry.h"
#include "onnx_interpreter/kernels/conv_finish.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// A convolution with a window of more than one tap and few outputs per group, where the column matrix would cost
// about as much to build as its product: each element of it would serve only a few sums.
bool fewOutputConvFits(const ConvGeometry& g);

// Every output row straight from the input rows under it: the rows of each group are copied once per output row
// into a padded copy split by column phase (so that a strided window reads consecutive floats), and each sum takes
// its taps in column-matrix order. The sums, roundings, the bias and `finish` (if any) afterwards are those of the
// column-matrix product, bit for bit.
void fewOutputConv(const float* x, const float* w, const FloatBuffer* bias, const ConvFinish* finish,
                   const ConvGeometry& g, float* out);

}  // namespace onnxi
