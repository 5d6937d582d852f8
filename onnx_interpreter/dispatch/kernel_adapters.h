#pragma once

#include <vector>

#include "onnx_interpreter/dispatch/op_dispatch.h"

namespace onnxi::adapters {

// Argument gathering of the kernels whose inputs and attributes need more than one line of the table.
std::vector<Tensor> resize(DispatchCall& c);
std::vector<Tensor> upsample(DispatchCall& c);
std::vector<Tensor> roiAlign(DispatchCall& c);
std::vector<Tensor> gridSample(DispatchCall& c);
std::vector<Tensor> stft(DispatchCall& c);
std::vector<Tensor> quantizeLinear(DispatchCall& c);
std::vector<Tensor> dequantizeLinear(DispatchCall& c);
std::vector<Tensor> dynamicQuantizeLinear(DispatchCall& c);
std::vector<Tensor> matMulInteger(DispatchCall& c);
std::vector<Tensor> convInteger(DispatchCall& c);
std::vector<Tensor> qLinearMatMul(DispatchCall& c);
std::vector<Tensor> qLinearConv(DispatchCall& c);
std::vector<Tensor> matMulNBits(DispatchCall& c);
std::vector<Tensor> rnn(DispatchCall& c);
std::vector<Tensor> gru(DispatchCall& c);
std::vector<Tensor> lstm(DispatchCall& c);

}  // namespace onnxi::adapters
