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

Expected<HeldTensor> ReadSmall100Tensor(const Json& object, RunTimings* timings) {
  HeldTensor tensor;
  const WorkerError incomplete = InvalidTensor("small100 tensor input is incomplete.");
  if (!ReadStringField(object, "name", tensor.name) || !ReadStringField(object, "dtype", tensor.dtype) ||
      !HasTensorData(object))
    return incomplete;
  Expected<std::vector<std::int64_t>> shape = ParseTensorShape(object, "shape");
  if (!shape) return shape.error();
  tensor.shape = std::move(shape).value();
  TensorDtype dtype;
  if (!ParseTensorDtype(tensor.dtype, dtype)) return InvalidTensor("small100 tensor dtype is invalid.");
  const auto start = MonotonicNow();
  const Expected<const std::vector<std::uint8_t>*> data = TensorDataBytes(object, tensor.bytes);
  if (timings) AddTiming(timings->base64DecodeMs, ElapsedMsSince(start));
  if (!data) return data.error();
  // The state outlives the request line, so it keeps its own copy of these small tensors.
  if (*data != &tensor.bytes) tensor.bytes = **data;
  if (timings) AddTiming(timings->tensorInputBytes, static_cast<std::uint64_t>(tensor.bytes.size()));
  const Expected<std::uint64_t> byteCount = TensorByteCount(tensor.shape, dtype.elementSize);
  if (!byteCount) return byteCount.error();
  if (*byteCount != tensor.bytes.size()) return InvalidTensor("small100 encoder tensor contract is invalid.");
  return tensor;
}

Expected<std::string> Small100DecodeBegin(const Json& request, SessionTable& sessions, DecodeStateTable& states,
                                          std::uint64_t& stateCounter, RunTimings* timings) {
  const auto failed = [](std::string message) { return WorkerError{kSmall100DecodeBeginFailedCode, std::move(message)}; };
  std::uint64_t encoderId = 0, decoderId = 0;
  if (!ReadUInt64Field(request, "encoder_session_id", encoderId) ||
      !ReadUInt64Field(request, "decoder_session_id", decoderId)) {
    return failed("small100_decode_begin requires sessions.");
  }
  if (!sessions.count(encoderId) || !sessions.count(decoderId))
    return failed("small100 decode session is unavailable.");
  const auto ids = request.find("input_ids");
  const auto mask = request.find("attention_mask");
  if (ids == request.end() || mask == request.end()) return failed("small100_decode_begin requires encoder tensors.");
  if (states.size() >= kMaxOpenDecodeStates) return failed("small100 decode state limit reached; end an open decode first.");
  const WorkerSession& encoder = *sessions.at(encoderId);
  Expected<HeldTensor> inputIds = ReadSmall100Tensor(*ids, timings);
  if (!inputIds) return RecodedAs(kSmall100DecodeBeginFailedCode, inputIds.error());
  Expected<HeldTensor> attentionMask = ReadSmall100Tensor(*mask, timings);
  if (!attentionMask) return RecodedAs(kSmall100DecodeBeginFailedCode, attentionMask.error());
  if (inputIds->name != "input_ids" || inputIds->dtype != "int64" || attentionMask->name != "attention_mask" ||
      attentionMask->dtype != "int64" || !ContainsName(encoder.inputs, "input_ids") ||
      !ContainsName(encoder.inputs, "attention_mask") || !ContainsName(encoder.outputs, "last_hidden_state"))
    return failed("small100 encoder tensor contract is invalid.");
  const std::vector<TensorInputView> views = {
      {"input_ids", &inputIds->shape, &inputIds->bytes, "int64"},
      {"attention_mask", &attentionMask->shape, &attentionMask->bytes, "int64"}};
  const Expected<TensorResults> results = RunSessionTensors(encoder, views, {"last_hidden_state"}, timings);
  if (!results) return RecodedAs(kSmall100DecodeBeginFailedCode, results.error());
  const RawTensorOutput* hidden = FindResult(*results, "last_hidden_state");
  if (hidden == nullptr || hidden->dtype != "float32") return failed("small100 encoder output contract is invalid.");
  auto state = std::make_unique<Small100DecodeState>();
  state->encoderSessionId = encoderId;
  state->decoderSessionId = decoderId;
  state->encoderHiddenStates = {"encoder_hidden_states", hidden->shape, hidden->bytes, "float32"};
  state->encoderAttentionMask = {"encoder_attention_mask", attentionMask->shape, std::move(attentionMask->bytes),
                                 "int64"};
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicNow().time_since_epoch()).count();
  std::string stateId = std::to_string(static_cast<std::uint64_t>(::getpid())) + "-" +
                        std::to_string(static_cast<std::uint64_t>(now)) + "-" + std::to_string(stateCounter++);
  states[stateId] = std::move(state);
  return stateId;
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

Expected<std::int64_t> Small100DecodeStep(const Json& request, SessionTable& sessions, DecodeStateTable& states,
                                          RunTimings* timings) {
  const auto failed = [](std::string message) { return WorkerError{kSmall100DecodeStepFailedCode, std::move(message)}; };
  std::string stateId;
  std::uint64_t token = 0;
  if (!ReadStringField(request, "decode_state_id", stateId) || !ReadUInt64Field(request, "current_token", token))
    return failed("small100_decode_step arguments are invalid.");
  const auto found = states.find(stateId);
  if (found == states.end()) return failed("small100 decode state is no longer available.");
  Small100DecodeState& state = *found->second;
  const WorkerSession* decoder = FindSession(sessions, state.decoderSessionId);
  if (decoder == nullptr) return failed("small100 decoder session is no longer available.");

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
  Expected<TensorResults> ran = RunSessionTensors(*decoder, views, outputs, timings);
  if (!ran) return RecodedAs(kSmall100DecodeStepFailedCode, ran.error());
  TensorResults& results = *ran;

  const RawTensorOutput* logits = FindResult(results, "logits");
  if (logits == nullptr || logits->dtype != "float32" || logits->bytes.size() % 4 != 0 ||
      logits->bytes.size() / 4 < kSmall100Vocabulary) {
    return failed("small100 logits contract is invalid.");
  }
  // New cache entries are gathered first and swapped in only when all of them are
  // usable, so a failed step leaves the earlier cache whole.
  std::map<std::string, HeldTensor> fresh;
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    const auto& name = outputs[i];
    auto it = std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.first == name; });
    if (it == results.end() || it->second.dtype != "float32")
      return failed("small100 key/value cache output is incomplete.");
    const auto pastName = "past_key_values." + name.substr(std::strlen("present."));
    fresh[pastName] = {pastName, std::move(it->second.shape), std::move(it->second.bytes), "float32"};
  }
  std::vector<float> values(logits->bytes.size() / 4);
  std::memcpy(values.data(), logits->bytes.data(), logits->bytes.size());
  const std::int64_t nextToken = ChooseSmall100Token(values.data(), values.size());
  for (auto& [name, tensor] : fresh) state.cache[name] = std::move(tensor);
  state.cacheFilled = true;
  return nextToken;
}

Expected<void> Small100DecodeEnd(const Json& request, DecodeStateTable& states) {
  const auto failed = [](std::string message) { return WorkerError{kSmall100DecodeEndFailedCode, std::move(message)}; };
  std::string stateId;
  if (!ReadStringField(request, "decode_state_id", stateId)) return failed("small100_decode_end requires a state id.");
  if (states.erase(stateId) == 0) return failed("small100 decode state is no longer available.");
  return {};
}

}  // namespace worker
