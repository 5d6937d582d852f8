#pragma once

#include <QByteArray>

#include <chrono>
#include <cstddef>

#include "host/inference_slot.h"

namespace platform {
class BinaryReply;
}

namespace host {

// The "app.inference" service as its own module builds it: a slot that also takes calls that came
// before it was set up, and whose job threads the program lets end before it exits.
class InferenceService : public InferenceSlot {
 public:
  // One call as it came over the channel, answered as if it had come after setUp.
  virtual void receive(const QByteArray& message, platform::BinaryReply reply) = 0;
  // Job threads still running, torn-down ones included.
  virtual std::size_t jobsUnderWay() const = 0;
  // Waits until no job runs or `limit` has passed; true when none runs. Any thread.
  virtual bool waitForJobs(std::chrono::milliseconds limit) const = 0;
};

// The module's one entry: a new service (the caller owns it) with the CPU guard's check and the
// processors its thread-count rule counts.
using InferenceServiceFactory = InferenceService* (*)(bool (*cpuGuardInForce)(), int logicalProcessors);
inline constexpr char kInferenceServiceEntry[] = "tolvane_inference_service";

}  // namespace host
