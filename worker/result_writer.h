#pragma once

#include "worker/execution_report.h"
#include "worker/request_line.h"

#include <optional>
#include <ostream>
#include <string>

// Writes the worker's reply lines: compact JSON, keys in ascending byte order,
// CRLF, one flush per line.
namespace worker {

class ResultWriter {
 public:
  ResultWriter(std::ostream& out, CpuGuardCheck checkGuard);

  // Returns the line it wrote, so that a caller may take its tensor pages back.
  Json WriteWorkerResult(const Json& request, bool success, Json payload, int cpuThreads, const Json* report,
                         double encodeMs);
  void WriteWorkerError(const Json& request, const std::string& code, const std::string& message, int cpuThreads,
                        const Json* report);
  void WriteLine(const Json& object);

 private:
  std::ostream& out_;
  CpuGuardCheck checkGuard_;
  std::string text_;  // the line being written, kept so large replies reuse one buffer
};

}  // namespace worker
