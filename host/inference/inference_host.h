#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/json.h"
#include "host/inference/onnx_session.h"
#include "host/inference_slot.h"
#include "platform/engine/method_channel.h"

namespace host {

class GuiThreadPoster;

// The host's native inference service behind the "app.inference" channel. Arguments are checked
// on the GUI thread; every load and run gets a detached thread of its own, and its result comes
// back to the GUI thread, where the call is answered. Methods that can start inference are refused
// unless the CPU guard is in force. Construct, set up, tear down and destroy it on the GUI thread.
class InferenceHost : public InferenceSlot {
 public:
  using CpuGuardCheck = std::function<bool()>;

  // `cpuGuardInForce` is asked on every call; `logicalProcessors` feeds the thread-count rule.
  InferenceHost(CpuGuardCheck cpuGuardInForce, int logicalProcessors);
  ~InferenceHost() override;

  void setUp(platform::BinaryMessenger& messenger, QWidget* window) override;
  // Answers every pending request with the shutdown codes and drops the sessions; harmless twice.
  void tearDown() override;

  // Job threads still running, torn-down ones included. The program waits for none at teardown,
  // but should let this reach 0 before it exits: a job inside ONNX Runtime must not outlive the
  // library's own shutdown.
  std::size_t jobsUnderWay() const { return jobsUnderWay_->load(); }

 private:
  using Json = common::Json;
  using Reply = platform::MethodReply;
  using PendingReplies = std::unordered_map<std::int64_t, Reply>;

  void handleMethodCall(const platform::MethodCall& call, Reply reply);
  void handleLoadModel(const Json& arguments, Reply reply);
  void handleRun(const Json& arguments, Reply reply);
  void handleRunMulti(const Json& arguments, Reply reply);
  void handleUnload(const Json& arguments, Reply reply);

  void completeLoad(const OnnxLoadCompletion& completion);
  void completeRun(const OnnxRunCompletion& completion);
  void completeRunMulti(const OnnxRunMultiCompletion& completion);

  // Runs `work` on a detached thread, then hands its record to `complete` on the GUI thread.
  template <class Completion, class Work>
  bool startJob(std::int64_t pendingId, Work work, void (InferenceHost::*complete)(const Completion&));
  // Takes a stored reply back after a thread failed to start.
  std::optional<Reply> takePending(PendingReplies& pending, std::int64_t pendingId);

  CpuGuardCheck cpuGuardInForce_;
  int logicalProcessors_;
  std::shared_ptr<GuiThreadPoster> poster_;
  std::shared_ptr<std::atomic<std::size_t>> jobsUnderWay_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::unique_ptr<platform::MethodChannel> channel_;

  std::mutex mutex_;  // guards every member below
  std::unordered_map<std::int64_t, std::shared_ptr<SessionEntry>> onnxSessions_;
  PendingReplies pendingRuns_;
  PendingReplies pendingLoads_;
  PendingReplies pendingMultiRuns_;
  std::int64_t nextSessionId_ = 1;
  std::int64_t nextRunId_ = 1;
  std::int64_t nextLoadId_ = 1;
  bool tornDown_ = false;
};

}  // namespace host
