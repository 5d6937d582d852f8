#pragma once

#include "worker/execution_report.h"
#include "worker/multi_tensor_run.h"
#include "worker/worker_session.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// Step-wise SMaLL-100 decoding: the encoder output and the key/value cache stay in
// the worker, only token ids cross the pipe.
namespace worker {

inline constexpr std::uint64_t kSmall100Vocabulary = 128112;
inline constexpr int kSmall100DecoderLayers = 3;
// Open decodes that one worker keeps at most; an application that forgets to end its
// decodes gets a clear failure instead of an ever-growing process.
inline constexpr std::size_t kMaxOpenDecodeStates = 64;

struct HeldTensor {
  std::string name;
  std::vector<std::int64_t> shape;
  std::vector<std::uint8_t> bytes;
  std::string dtype;
};

struct Small100DecodeState {
  std::uint64_t encoderSessionId = 0;
  std::uint64_t decoderSessionId = 0;
  HeldTensor encoderHiddenStates;
  HeldTensor encoderAttentionMask;
  bool cacheFilled = false;
  std::map<std::string, HeldTensor> cache;
};

using DecodeStateTable = std::map<std::string, std::unique_ptr<Small100DecodeState>>;

inline constexpr const char* kSmall100DecodeBeginFailedCode = "small100_decode_begin_failed";
inline constexpr const char* kSmall100DecodeStepFailedCode = "small100_decode_step_failed";
inline constexpr const char* kSmall100DecodeEndFailedCode = "small100_decode_end_failed";

// One encoder tensor of a begin request, with its own copy of the bytes.
Expected<HeldTensor> ReadSmall100Tensor(const Json& object, RunTimings* timings);
// The new decode state's id.
Expected<std::string> Small100DecodeBegin(const Json& request, SessionTable& sessions, DecodeStateTable& states,
                                          std::uint64_t& stateCounter, RunTimings* timings);
// The next token.
Expected<std::int64_t> Small100DecodeStep(const Json& request, SessionTable& sessions, DecodeStateTable& states,
                                          RunTimings* timings);
Expected<void> Small100DecodeEnd(const Json& request, DecodeStateTable& states);

// The greedy choice over the last vocabulary-sized row of the logits; never token 1.
std::int64_t ChooseSmall100Token(const float* logits, std::uint64_t count);

}  // namespace worker
