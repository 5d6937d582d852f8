#pragma once

#include <onnxruntime_c_api.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "worker/ocr_rec_run.h"

namespace host {

// One loaded ONNX session, shared by the host's session map and every job that uses it; the last
// owner releases the session, which may be a job thread.
struct SessionEntry {
  SessionEntry() = default;
  SessionEntry(const SessionEntry&) = delete;
  SessionEntry& operator=(const SessionEntry&) = delete;
  ~SessionEntry();

  OrtSession* session = nullptr;
  std::vector<std::string> inputNames;   // in the model's order
  std::vector<std::string> outputNames;  // in the model's order
  int intraOpThreads = 1;                 // the session's pool, also shared by its output reduction
  mutable std::atomic<worker::RowItems> rowItems{worker::RowItems::unknown};  // of its compact runs
};

struct HostTensor {
  std::string name;
  std::string dtype;  // "float32", "int64" or "bool"
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> data;  // little-endian elements, row-major
};

struct OnnxLoadCompletion {
  std::int64_t pendingId = 0;
  bool ok = false;
  std::string failure;
  std::shared_ptr<SessionEntry> entry;  // empty on failure
};

struct OnnxRunCompletion {
  std::int64_t pendingId = 0;
  bool ok = false;
  std::string failure;
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> data;
  // With the compact OCR output mode: the reply map in the worker's compact form, in place of
  // shape and data.
  std::optional<common::Json> compact;
};

struct OnnxRunMultiCompletion {
  std::int64_t pendingId = 0;
  bool ok = false;
  std::string failure;
  std::vector<HostTensor> outputs;
};

// The intra-op thread count for a load: the plan's integer "cpu_threads" when it lies in
// 1..logicalProcessors (at least 1), else half the processors when there are more than three, else 1.
int intraOpThreadCount(const common::Json* executionPlan, int logicalProcessors);

// Job bodies; each fills its completion record and never throws.
void loadOnnxSession(const std::string& path, int intraOpThreads, OnnxLoadCompletion& completion);
// `compact`: the output is an OCR recogniser's scores, reduced to the "ocr_rec_ctc_compact_v1" form.
void runOnnxSession(const SessionEntry& entry, const std::string& inputName, const std::string& outputName,
                    const std::vector<std::int64_t>& shape, std::vector<std::uint8_t>& data, bool compact,
                    OnnxRunCompletion& completion);
void runOnnxSessionMulti(const SessionEntry& entry, std::vector<HostTensor>& inputs,
                         const std::vector<std::string>& outputNames, OnnxRunMultiCompletion& completion);

}  // namespace host
