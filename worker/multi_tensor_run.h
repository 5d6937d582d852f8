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

inline constexpr const char* kRunMultiFailedCode = "run_multi_failed";

// "run_multi" of a request; fails under kRunMultiFailedCode.
Expected<TensorResults> RunMultiTensor(const Json& request, SessionTable& sessions, RunTimings* timings);
Expected<TensorResults> RunSessionTensors(const WorkerSession& session, const std::vector<TensorInputView>& inputs,
                                          const std::vector<std::string>& outputNames, RunTimings* timings);
const RawTensorOutput* FindResult(const TensorResults& results, const std::string& name);

}  // namespace worker
