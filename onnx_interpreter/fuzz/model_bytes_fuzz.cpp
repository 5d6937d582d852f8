// libFuzzer target: arbitrary bytes as a model file, loaded and run with small inputs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "onnx_interpreter/model/onnx_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace onnxi;
    try {
        auto model = OnnxModel::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
        std::map<std::string, Tensor> inputs;
        for (const TensorSpec& spec : model->inputSpecs()) {
            Shape shape;
            for (int64_t d : spec.shape)
                shape.push_back(d < 0 || d > 8 ? 2 : d);
            if (spec.elemType == 1)
                inputs[spec.name] = Tensor::filledFloat(shape, 0.5);
            else
                inputs[spec.name] = Tensor::zerosInt64(shape);
        }
        model->run(inputs, model->outputNames());
    } catch (const Error&) {
    }
    return 0;
}
