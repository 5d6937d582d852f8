#pragma once

#include "worker/execution_report.h"
#include "worker/output_tensor.h"
#include "worker/worker_session.h"

#include <string>
#include <utility>
#include <vector>

// "run_multi" and the same run over tensors the worker already holds.
namespace worker {

struct TensorInputView {
  std::string name;
  const std::vector<std::int64_t>* shape = nullptr;
  const std::vector<std::uint8_t>* bytes = nullptr;
  std::string dtype;
};

using TensorResults = std::vector<std::pair<std::string, RawTensorOutput>>;

bool RunMultiTensor(const Json& request, SessionTable& sessions, TensorResults& results, RunTimings* timings,
                    std::string& error);
bool RunSessionTensors(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
                       const std::vector<std::string>& outputNames, TensorResults& results, RunTimings* timings,
                       std::string& error);
const RawTensorOutput* FindResult(const TensorResults& results, const std::string& name);

}  // namespace worker
