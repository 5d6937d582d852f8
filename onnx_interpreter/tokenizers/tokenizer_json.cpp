#include "onnx_interpreter/tokenizers/tokenizer_json.h"

#include <cmath>
#include <stdexcept>

#include "onnx_interpreter/tensor/errors.h"

namespace onnxi {

nlohmann::json parseTokenizerJson(std::string_view json) {
    try {
        return nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        throw FormatError(e.what());
    }
}

const nlohmann::json& tokenizerModel(const nlohmann::json& root) {
    if (!root.is_object()) throw std::invalid_argument("the root is not an object");
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) throw std::invalid_argument("model is not an object");
    return *model;
}

std::int64_t truncatedInteger(const nlohmann::json& value) {
    if (!value.is_number_float()) return value.get<std::int64_t>();
    const double number = std::trunc(value.get<double>());
    // 2^63 is exact in a double; anything at or beyond it does not fit.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
        throw std::invalid_argument("a number is outside the integer range");
    }
    return static_cast<std::int64_t>(number);
}

}  // namespace onnxi
