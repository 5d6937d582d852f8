#include "onnx_interpreter/model/onnx_model.h"

namespace onnxi {

std::shared_ptr<OnnxModel> OnnxModel::fromBytes(std::string_view bytes)
{
    ModelProto proto;
    try {
        proto = decodeModelProto(bytes);
    } catch (const std::runtime_error& e) {
        throw FormatError(std::string("Malformed ONNX model (protobuf decode): ") + e.what());
    }
    return std::shared_ptr<OnnxModel>(new OnnxModel(std::make_shared<OnnxGraphExecutor>(proto)));
}

std::future<NamedTensors> OnnxModel::runAsync(std::map<std::string, Tensor> inputs, std::vector<std::string> wanted)
{
    // The executor is kept alive by the task even if the model is dropped first.
    return std::async(std::launch::async, [executor = executor_, inputs = std::move(inputs),
                                           wanted = std::move(wanted)] { return executor->run(inputs, wanted); });
}

}  // namespace onnxi
