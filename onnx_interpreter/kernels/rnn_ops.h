#pragma once

#include <optional>
#include <string>
#include <vector>

#include "onnx_interpreter/tensor/tensor.h"

namespace onnxi {

// Sequence-major recurrent layers with the default activations. Inputs as the ONNX operators list them;
// the optional ones are absent when not given.
struct RecurrentInputs {
    Tensor x, w, r;
    std::optional<Tensor> b, sequenceLens, initialH, initialC, p;
};

struct RecurrentOptions {
    int64_t hiddenSize = 0;
    std::string direction = "forward";
    std::optional<std::vector<std::string>> activations;
    std::optional<double> clip;
    bool linearBeforeReset = false;  // GRU only
};

// Number of directions: 2 for "bidirectional", 1 for anything else.
int64_t dirCount(const std::string& direction);
// Fails unless activations is absent or equals the defaults (per direction), letter case ignored.
void checkDefaultActivations(const std::optional<std::vector<std::string>>& activations, const std::string& direction,
                             const std::string& op, const std::vector<std::string>& defaults);

// [Y, Y_h]; LSTM adds Y_c.
std::vector<Tensor> opRNN(const RecurrentInputs& in, const RecurrentOptions& options);
std::vector<Tensor> opGRU(const RecurrentInputs& in, const RecurrentOptions& options);
std::vector<Tensor> opLSTM(const RecurrentInputs& in, const RecurrentOptions& options);

}  // namespace onnxi
