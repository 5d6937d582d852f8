#pragma once

#include <onnxruntime_c_api.h>

#include <cstdint>
#include <string>

// The host's access to ONNX Runtime: one API table and one environment for the process.
namespace host {

inline constexpr std::uint32_t kHostOrtApiVersion = 22;

// Null when the library cannot serve API version 22; asked once.
const OrtApi* hostOrtApi();
// Created by the first caller; when that fails it stays null and is never tried again.
OrtEnv* hostOrtEnvironment();
// The status's message; releases the status.
std::string ortStatusMessage(OrtStatus* status);

}  // namespace host
