#include "worker/worker_session.h"

namespace worker {

WorkerSession* FindSession(SessionTable& sessions, std::uint64_t id) {
  const auto it = sessions.find(id);
  return it != sessions.end() && it->second && it->second->session ? it->second.get() : nullptr;
}

Json* FindSessionReport(const Json& request, SessionTable& sessions) {
  std::uint64_t id = 0;
  if (!ReadUInt64Field(request, "session_id", id)) return nullptr;
  const auto it = sessions.find(id);
  return it != sessions.end() && it->second ? &it->second->storedReport : nullptr;
}

namespace {

bool storedVerified(const Json& stored) {
  const auto it = stored.find("actual_run_verified");
  return it != stored.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

Json BuildBaseReport(const Json& request, SessionTable& sessions, const CpuGuardCheck& checkGuard) {
  if (const Json* stored = FindSessionReport(request, sessions)) {
    return RestampSessionReport(*stored, request, storedVerified(*stored));
  }
  return BuildMissingSessionReport(request, checkGuard());
}

Json BuildVerifiedReport(const Json& request, SessionTable& sessions, const CpuGuardCheck& checkGuard) {
  if (Json* stored = FindSessionReport(request, sessions)) {
    (*stored)["actual_run_verified"] = true;
    return RestampSessionReport(*stored, request, true);
  }
  Json report = BuildMissingSessionReport(request, checkGuard());
  report["actual_run_verified"] = true;
  return report;
}

}  // namespace worker
