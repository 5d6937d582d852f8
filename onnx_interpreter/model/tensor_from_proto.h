#pragma once

#include "onnx_interpreter/model/onnx_proto.h"
#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Decodes one ONNX TensorProto into the interpreter's tensor.
Tensor tensorFromProto(const TensorProto& proto);

}  // namespace onnxi
