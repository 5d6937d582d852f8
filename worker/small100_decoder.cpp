#include "worker/small100_decoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace worker {

namespace {

std::string cacheName(const char* prefix, int layer, const char* kind, const char* part) {
  return std::string(prefix) + std::to_string(layer) + "." + kind + "." + part;
}

constexpr const char* kKinds[] = {"decoder", "encoder"};
constexpr const char* kParts[] = {"key", "value"};

}  // namespace

bool ReadSmall100Tensor(const Json& object, HeldTensor& tensor, RunTimings* timings, std::string& error) {
  error.clear();
  if (!ReadStringField(object, "name", tensor.name) || !ReadStringField(object, "dtype", tensor.dtype) ||
      !HasTensorData(object) ||
      !ParseTensorShape(object, "shape", tensor.shape, error)) {
    if (error.empty()) error = "small100 tensor input is incomplete.";
    return false;
  }
  TensorDtype dtype;
  if (!ParseTensorDtype(tensor.dtype, dtype)) {
    error = "small100 tensor dtype is invalid.";
    return false;
  }
  const auto start = MonotonicNow();
  const std::vector<std::uint8_t>* data = TensorDataBytes(object, tensor.bytes, error);
  if (timings) AddTiming(timings->base64DecodeMs, ElapsedMsSince(start));
  if (data == nullptr) return false;
  // The state outlives the request line, so it keeps its own copy of these small tensors.
  if (data != &tensor.bytes) tensor.bytes = *data;
  if (timings) AddTiming(timings->tensorInputBytes, static_cast<std::uint64_t>(tensor.bytes.size()));
  std::uint64_t byteCount = 0;
  if (!TensorByteCount(tensor.shape, dtype.elementSize, byteCount, error)) return false;
  // A wrong length has no message of its own; the caller names the contract.
  return byteCount == tensor.bytes.size();
}

bool Small100DecodeBegin(const Json& request, SessionTable& sessions, DecodeStateTable& states,
                         std::uint64_t& stateCounter, RunTimings* timings, std::string& stateId, std::string& error) {
  std::uint64_t encoderId = 0, decoderId = 0;
  if (!ReadUInt64Field(request, "encoder_session_id", encoderId) ||
      !ReadUInt64Field(request, "decoder_session_id", decoderId)) {
    error = "small100_decode_begin requires sessions.";
    return false;
  }
  if (!sessions.count(encoderId) || !sessions.count(decoderId)) {
    error = "small100 decode session is unavailable.";
    return false;
  }
  const auto ids = request.find("input_ids");
  const auto mask = request.find("attention_mask");
  if (ids == request.end() || mask == request.end()) {
    error = "small100_decode_begin requires encoder tensors.";
    return false;
  }
  if (states.size() >= kMaxOpenDecodeStates) {
    error = "small100 decode state limit reached; end an open decode first.";
    return false;
  }
  const WorkerSession& encoder = *sessions.at(encoderId);
  HeldTensor inputIds, attentionMask;
  const bool read = ReadSmall100Tensor(*ids, inputIds, timings, error) &&
                    ReadSmall100Tensor(*mask, attentionMask, timings, error);
  if (!read || inputIds.name != "input_ids" || inputIds.dtype != "int64" || attentionMask.name != "attention_mask" ||
      attentionMask.dtype != "int64" || !ContainsName(encoder.inputs, "input_ids") ||
      !ContainsName(encoder.inputs, "attention_mask") || !ContainsName(encoder.outputs, "last_hidden_state")) {
    if (read || error.empty()) error = "small100 encoder tensor contract is invalid.";
    return false;
  }
  TensorResults results;
  const std::vector<TensorInputView> views = {
      {"input_ids", &inputIds.shape, &inputIds.bytes, "int64"},
      {"attention_mask", &attentionMask.shape, &attentionMask.bytes, "int64"}};
  if (!RunSessionTensors(encoder, views, {"last_hidden_state"}, results, timings, error)) return false;
  const RawTensorOutput* hidden = FindResult(results, "last_hidden_state");
  if (hidden == nullptr || hidden->dtype != "float32") {
    error = "small100 encoder output contract is invalid.";
    return false;
  }
  auto state = std::make_unique<Small100DecodeState>();
  state->encoderSessionId = encoderId;
  state->decoderSessionId = decoderId;
  state->encoderHiddenStates = {"encoder_hidden_states", hidden->shape, hidden->bytes, "float32"};
  state->encoderAttentionMask = {"encoder_attention_mask", attentionMask.shape, std::move(attentionMask.bytes),
                                 "int64"};
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicNow().time_since_epoch()).count();
  stateId = std::to_string(static_cast<std::uint64_t>(::getpid())) + "-" +
            std::to_string(static_cast<std::uint64_t>(now)) + "-" + std::to_string(stateCounter++);
  states[stateId] = std::move(state);
  return true;
}

std::int64_t ChooseSmall100Token(const float* logits, std::uint64_t count) {
  const float* row = logits + (count - kSmall100Vocabulary);
  float best = -std::numeric_limits<float>::infinity();
  std::int64_t bestId = 0;
  for (std::uint64_t id = 0; id < kSmall100Vocabulary; ++id) {
    if (id == 1) continue;
    if (row[id] > best) {
      best = row[id];
      bestId = static_cast<std::int64_t>(id);
    }
  }
  return bestId;
}

bool Small100DecodeStep(const Json& request, SessionTable& sessions, DecodeStateTable& states, RunTimings* timings,
                        std::int64_t& nextToken, std::string& error) {
  std::string stateId;
  std::uint64_t token = 0;
  if (!ReadStringField(request, "decode_state_id", stateId) || !ReadUInt64Field(request, "current_token", token)) {
    error = "small100_decode_step arguments are invalid.";
    return false;
  }
  const auto found = states.find(stateId);
  if (found == states.end()) {
    error = "small100 decode state is no longer available.";
    return false;
  }
  Small100DecodeState& state = *found->second;
  const WorkerSession* decoder = FindSession(sessions, state.decoderSessionId);
  if (decoder == nullptr) {
    error = "small100 decoder session is no longer available.";
    return false;
  }

  const std::vector<std::int64_t> tokenShape = {1, 1};
  std::vector<std::uint8_t> tokenBytes(8);
  std::memcpy(tokenBytes.data(), &token, 8);
  const std::vector<std::int64_t> flagShape = {1};
  const std::vector<std::uint8_t> flagBytes = {static_cast<std::uint8_t>(state.cacheFilled ? 1 : 0)};
  std::vector<TensorInputView> views = {
      {"input_ids", &tokenShape, &tokenBytes, "int64"},
      {"encoder_hidden_states", &state.encoderHiddenStates.shape, &state.encoderHiddenStates.bytes, "float32"},
      {"encoder_attention_mask", &state.encoderAttentionMask.shape, &state.encoderAttentionMask.bytes, "int64"},
      {"use_cache_branch", &flagShape, &flagBytes, "bool"}};
  // Reserved up front so that the views into these stay valid.
  std::vector<HeldTensor> emptyPasts;
  emptyPasts.reserve(4 * kSmall100DecoderLayers);
  for (int layer = 0; layer < kSmall100DecoderLayers; ++layer) {
    for (const char* kind : kKinds) {
      for (const char* part : kParts) {
        const auto name = cacheName("past_key_values.", layer, kind, part);
        const auto cached = state.cache.find(name);
        const HeldTensor* past = nullptr;
        if (cached != state.cache.end()) {
          past = &cached->second;
        } else {
          emptyPasts.push_back({name, {1, 16, 0, 64}, {}, "float32"});
          past = &emptyPasts.back();
        }
        views.push_back({name, &past->shape, &past->bytes, "float32"});
      }
    }
  }
  std::vector<std::string> outputs = {"logits"};
  for (int layer = 0; layer < kSmall100DecoderLayers; ++layer) {
    for (const char* kind : kKinds) {
      if (state.cacheFilled && std::strcmp(kind, "encoder") == 0) continue;
      for (const char* part : kParts) outputs.push_back(cacheName("present.", layer, kind, part));
    }
  }
  TensorResults results;
  if (!RunSessionTensors(*decoder, views, outputs, results, timings, error)) return false;

  const RawTensorOutput* logits = FindResult(results, "logits");
  if (logits == nullptr || logits->dtype != "float32" || logits->bytes.size() % 4 != 0 ||
      logits->bytes.size() / 4 < kSmall100Vocabulary) {
    error = "small100 logits contract is invalid.";
    return false;
  }
  // New cache entries are gathered first and swapped in only when all of them are
  // usable, so a failed step leaves the earlier cache whole.
  std::map<std::string, HeldTensor> fresh;
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    const auto& name = outputs[i];
    auto it = std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.first == name; });
    if (it == results.end() || it->second.dtype != "float32") {
      error = "small100 key/value cache output is incomplete.";
      return false;
    }
    const auto pastName = "past_key_values." + name.substr(std::strlen("present."));
    fresh[pastName] = {pastName, std::move(it->second.shape), std::move(it->second.bytes), "float32"};
  }
  std::vector<float> values(logits->bytes.size() / 4);
  std::memcpy(values.data(), logits->bytes.data(), logits->bytes.size());
  nextToken = ChooseSmall100Token(values.data(), values.size());
  for (auto& [name, tensor] : fresh) state.cache[name] = std::move(tensor);
  state.cacheFilled = true;
  return true;
}

bool Small100DecodeEnd(const Json& request, DecodeStateTable& states, std::string& error) {
  std::string stateId;
  if (!ReadStringField(request, "decode_state_id", stateId)) {
    error = "small100_decode_end requires a state id.";
    return false;
  }
  if (states.erase(stateId) == 0) {
    error = "small100 decode state is no longer available.";
    return false;
  }
  return true;
}

}  // namespace worker
