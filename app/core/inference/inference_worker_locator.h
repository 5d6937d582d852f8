#pragma once

#include <optional>

#include <QString>

namespace app {

inline constexpr auto kInferenceWorkerEnvironmentVariable = "QUORVEL_INFERENCE_WORKER";

// The worker program to start: QUORVEL_INFERENCE_WORKER when it names an absolute path to an
// executable file, else "inference_worker/tolvane_inference_worker" in the host's folder, else
// "tolvane_inference_worker" beside the host; none when no candidate exists. The choice is logged.
std::optional<QString> findInferenceWorkerProgram(const QString& hostProgramDirectory);

}  // namespace app
