#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/json.h"
#include "host/inference/job_counter.h"
#include "host/inference/onnx_session.h"
#include "host/inference/translation_jobs.h"
#include "host/inference_service.h"
#include "platform/engine/method_channel.h"

namespace host {

class GuiThreadPoster;

// The host's native inference service behind the "app.inference" channel. Arguments are checked
// on the GUI thread; every load and run gets a detached thread of its own, and its result comes
// back to the GUI thread, where the call is answered. Methods that can start inference are refused
// unless the CPU guard is in force. Construct, set up, tear down and destroy it on the GUI thread.
class InferenceHost : public InferenceService {
 public:
  using CpuGuardCheck = std::function<bool()>;

  // `cpuGuardInForce` is asked on every call; `logicalProcessors` feeds the thread-count rule.
  InferenceHost(CpuGuardCheck cpuGuardInForce, int logicalProcessors);
  ~InferenceHost() override;

  void setUp(platform::BinaryMessenger& messenger, QWidget* window) override;
  // Answers every pending request with the shutdown codes and drops the sessions; harmless twice.
  void tearDown() override;
  void receive(const QByteArray& message, platform::BinaryReply reply) override;

  // Job threads still running, torn-down ones included. The program waits for none at teardown,
  // but should let this reach 0 before it exits: a job inside ONNX Runtime must not outlive the
  // library's own shutdown.
  std::size_t jobsUnderWay() const override { return jobs_->count(); }
  // Waits until no job runs or `limit` has passed; true when none runs. Any thread.
  bool waitForJobs(std::chrono::milliseconds limit) const override { return jobs_->waitForNone(limit); }

 private:
  using Json = common::Json;
  using Reply = platform::MethodReply;
  using PendingReplies = std::unordered_map<std::int64_t, Reply>;
  template <class Session>
  using SessionMap = std::unordered_map<std::int64_t, std::shared_ptr<Session>>;
  // Runs on a job thread and gives back what the GUI thread then runs.
  using Job = std::function<std::function<void()>()>;

  void handleMethodCall(const platform::MethodCall& call, Reply reply);
  void handleLoadModel(const Json& arguments, Reply reply);
  void handleRun(const Json& arguments, Reply reply);
  void handleRunMulti(const Json& arguments, Reply reply);
  void handleUnload(const Json& arguments, Reply reply);
  // The translation methods (translation_requests.cpp).
  void handleLoadTranslationModel(const Json& arguments, Reply reply);
  void handleRunTranslation(const Json& arguments, Reply reply);
  void handleCancelTranslation(const Json& arguments, Reply reply);
  void handleUnloadTranslation(const Json& arguments, Reply reply);

  void completeLoad(const OnnxLoadCompletion& completion);
  void completeRun(const OnnxRunCompletion& completion);
  void completeRunMulti(const OnnxRunMultiCompletion& completion);
  void completeTranslationLoad(const TranslationLoadCompletion& completion);
  void completeTranslationRun(const TranslationRunCompletion& completion);

  // A job that fills a new completion record with `work` and hands it to `complete`.
  template <class Completion, class Work>
  Job makeJob(std::int64_t pendingId, Work work, void (InferenceHost::*complete)(const Completion&)) {
    return [this, pendingId, work = std::move(work), complete]() mutable -> std::function<void()> {
      auto completion = std::make_shared<Completion>();
      completion->pendingId = pendingId;
      work(*completion);
      return [this, complete, completion] { (this->*complete)(*completion); };
    };
  }
  // Runs `job` on a detached thread and what it gives back, if anything, on the GUI thread; false
  // when no thread could be started.
  bool startJob(Job job);
  // Starts the job whose reply waits in `pending`; when no thread starts, that reply gets `code`.
  template <class Completion, class Work>
  void startPendingJob(PendingReplies& pending, std::int64_t pendingId, Work work,
                       void (InferenceHost::*complete)(const Completion&), const char* code, const char* message) {
    if (startJob(makeJob(pendingId, std::move(work), complete))) return;
    if (auto stored = takePending(pending, pendingId)) stored->error(code, message);
  }
  // Takes a stored reply back after a thread failed to start.
  std::optional<Reply> takePending(PendingReplies& pending, std::int64_t pendingId);
  // Takes a finished job's reply unless the host was torn down meanwhile; `whileLocked` runs once
  // it is taken, under the same lock.
  std::optional<Reply> claimCompletion(PendingReplies& pending, std::int64_t pendingId,
                                       const std::function<void()>& whileLocked = {});
  // Claims a finished load's reply and files `loaded`, when there is one, under a new session id;
  // the id is 0 when the load gave nothing.
  template <class Session>
  std::optional<std::pair<Reply, std::int64_t>> claimLoadCompletion(PendingReplies& pending, std::int64_t pendingId,
                                                                    const std::shared_ptr<Session>& loaded,
                                                                    SessionMap<Session>& sessions) {
    std::int64_t sessionId = 0;
    std::optional<Reply> reply = claimCompletion(pending, pendingId, [&] {
      if (!loaded) return;
      sessionId = nextSessionId_++;
      sessions.emplace(sessionId, loaded);
    });
    if (!reply) return std::nullopt;
    return std::pair{std::move(*reply), sessionId};
  }
  // Takes a finished run's reply, answering it with the run's failure when it failed; nothing once
  // answered or when the host was torn down meanwhile.
  template <class Completion>
  std::optional<Reply> claimRunSuccess(PendingReplies& pending, const Completion& completion);
  // Under mutex_: the ONNX session `sessionId` names, or null once `reply` has been refused.
  std::shared_ptr<SessionEntry> onnxSessionFor(std::int64_t sessionId, const Reply& reply);
  // Under mutex_: true once `reply` has been refused because the host is torn down.
  bool refuseWhenTornDown(const Reply& reply) const;
  // Under mutex_: where `sessionId` is filed in `sessions`, or its end once `reply` has been
  // refused (host torn down, or no such session).
  template <class Session>
  typename SessionMap<Session>::iterator findSession(SessionMap<Session>& sessions, std::int64_t sessionId,
                                                     const Reply& reply, const char* noSessionCode,
                                                     const char* unknownMessage) const {
    if (refuseWhenTornDown(reply)) return sessions.end();
    auto it = sessions.find(sessionId);
    if (it == sessions.end()) reply.error(noSessionCode, unknownMessage);
    return it;
  }
  // The CPU guard's verdict as report maps carry it.
  CpuCapEvidence cpuCapEvidence() const;

  CpuGuardCheck cpuGuardInForce_;
  int logicalProcessors_;
  std::shared_ptr<GuiThreadPoster> poster_;
  // Shared with the job threads, which may outlive the host.
  std::shared_ptr<JobCounter> jobs_ = std::make_shared<JobCounter>();
  std::unique_ptr<platform::MethodChannel> channel_;

  std::mutex mutex_;  // guards every member below
  SessionMap<SessionEntry> onnxSessions_;
  PendingReplies pendingRuns_;
  PendingReplies pendingLoads_;
  PendingReplies pendingMultiRuns_;
  SessionMap<TranslationNativeRuntime> translationSessions_;
  PendingReplies pendingTranslationRuns_;
  PendingReplies pendingTranslationLoads_;
  std::unordered_map<std::string, std::shared_ptr<std::atomic<bool>>> runningTranslations_;
  std::int64_t nextSessionId_ = 1;
  std::int64_t nextRunId_ = 1;
  std::int64_t nextLoadId_ = 1;
  bool tornDown_ = false;
};

}  // namespace host
