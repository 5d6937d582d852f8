#pragma once

#include "worker/execution_report.h"
#include "worker/ocr_rec_run.h"
#include "worker/output_tensor.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace worker {

// One loaded model: its runtime session, its names, the report of its load and what its compact
// runs have shown of its output's rows.
struct WorkerSession {
  OrtSessionPtr session;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  Json storedReport;
  std::atomic<RowItems> rowItems{RowItems::unknown};
};

using SessionTable = std::map<std::uint64_t, std::unique_ptr<WorkerSession>>;

// A record without a runtime session counts as not found.
WorkerSession* FindSession(SessionTable& sessions, std::uint64_t id);
// The stored report of the session named by the request's session_id, if any.
Json* FindSessionReport(const Json& request, SessionTable& sessions);
Json BuildBaseReport(const Json& request, SessionTable& sessions, const CpuGuardCheck& checkGuard);
// Marks the session's stored report as verified and returns it restamped.
Json BuildVerifiedReport(const Json& request, SessionTable& sessions, const CpuGuardCheck& checkGuard);

}  // namespace worker
