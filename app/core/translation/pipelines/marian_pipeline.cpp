#include "app/core/translation/pipelines/marian_pipeline.h"

#include <array>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/translation/text/translation_failure.h"
#include "common/expected.h"
#include "common/json.h"
#include "common/json_fields.h"

namespace app {

namespace {

using common::Json;

constexpr std::array<const char*, 3> kModelFiles{"encoder_model_int8.onnx", "decoder_model_int8.onnx",
                                                 "decoder_with_past_model_int8.onnx"};

[[noreturn]] void contractMismatch(const QString& detail) { throw ModelContractMismatchFailure(detail); }

std::optional<std::int64_t> configInteger(const common::JsonField& field) {
  const Json* given = field.given();
  if (!given) return std::nullopt;
  if (!given->is_number()) contractMismatch(QString::fromUtf8("config.json %1 is not a number").arg(field.keyText()));
  const double value = std::trunc(given->get<double>());
  if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
    contractMismatch(QString::fromUtf8("config.json %1 is out of range").arg(field.keyText()));
  return static_cast<std::int64_t>(value);
}

onnxi::UnigramTokenizer readTokenizer(const QString& path) {
  try {
    return onnxi::UnigramTokenizer::fromFile(path.toStdString());
  } catch (const std::exception& error) {
    contractMismatch(QString::fromUtf8("%1: %2").arg(QFileInfo(path).fileName(), QString::fromUtf8(error.what())));
  }
}

QString cacheName(const char* prefix, int layer, const char* kind, const char* part) {
  return QString::fromUtf8("%1%2.%3.%4").arg(prefix).arg(layer).arg(kind, part);
}

// Inputs are built outside the coroutines: GCC 12 cannot keep braced lists across a co_await.
NativeTensorInput onesInput(const QString& name, std::size_t count) {
  return NativeTensorInput::int64(name, {1, static_cast<qint64>(count)}, std::vector<qint64>(count, 1));
}

std::vector<NativeTensorInput> encoderInputsOf(const std::vector<qint64>& ids) {
  return {NativeTensorInput::int64(QStringLiteral("input_ids"), {1, static_cast<qint64>(ids.size())}, ids),
          onesInput(QStringLiteral("attention_mask"), ids.size())};
}

std::vector<NativeTensorInput> firstStepInputs(qint64 startId, const NativeTensor& hidden, std::size_t sourceLength) {
  return {NativeTensorInput::int64(QStringLiteral("input_ids"), {1, 1}, {startId}),
          NativeTensorInput{QStringLiteral("encoder_hidden_states"), hidden.shape, hidden.data, QStringLiteral("float32")},
          onesInput(QStringLiteral("encoder_attention_mask"), sourceLength)};
}

// Cache inputs layer by layer: decoder key, decoder value, encoder key, encoder value.
QStringList cacheOrder() {
  QStringList names;
  for (int layer = 0; layer < MarianPipeline::kLayers; ++layer)
    for (const char* kind : {"decoder", "encoder"})
      for (const char* part : {"key", "value"}) names << cacheName("past_key_values.", layer, kind, part);
  return names;
}

// "logits", then the present tensors: all four per layer at the first step, the decoder's after.
QStringList stepOutputs(bool firstStep) {
  QStringList names{QStringLiteral("logits")};
  for (int layer = 0; layer < MarianPipeline::kLayers; ++layer)
    for (const char* kind : {"decoder", "encoder"}) {
      if (!firstStep && QLatin1String(kind) == QLatin1String("encoder")) continue;
      for (const char* part : {"key", "value"}) names << cacheName("present.", layer, kind, part);
    }
  return names;
}

std::vector<NativeTensorInput> laterStepInputs(qint64 token, std::size_t sourceLength, const QStringList& order,
                                               const std::map<QString, NativeTensor>& cache) {
  std::vector<NativeTensorInput> inputs{NativeTensorInput::int64(QStringLiteral("input_ids"), {1, 1}, {token}),
                                        onesInput(QStringLiteral("encoder_attention_mask"), sourceLength)};
  for (const QString& name : order) {
    const NativeTensor& tensor = cache.at(name);
    inputs.push_back(NativeTensorInput{name, tensor.shape, tensor.data, QStringLiteral("float32")});
  }
  return inputs;
}

const NativeTensor& requireOutput(const std::map<QString, NativeTensor>& outputs, const QString& name) {
  const auto found = outputs.find(name);
  if (found == outputs.end()) contractMismatch(QString::fromUtf8("output %1 is missing").arg(name));
  return found->second;
}

}  // namespace

MarianPipeline::Config MarianPipeline::readConfig(const QString& folder) {
  Config config;
  QFile file(QDir(folder).filePath(QString::fromUtf8("config.json")));
  if (!file.open(QIODevice::ReadOnly)) return config;
  const auto document = common::parseJsonOrError(file.readAll().toStdString());
  if (!document) contractMismatch(QString::fromUtf8("config.json is not JSON: ") + document.error().message);
  if (!document->is_object()) contractMismatch(QString::fromUtf8("config.json is not a JSON object"));
  const auto pad = configInteger(common::fieldOf(*document, "pad_token_id"));
  if (const auto value = configInteger(common::fieldOf(*document, "vocab_size"))) config.vocabSize = *value;
  if (const auto value = configInteger(common::fieldOf(*document, "eos_token_id"))) config.endId = *value;
  if (pad) config.padId = *pad;
  config.decoderStartId = configInteger(common::fieldOf(*document, "decoder_start_token_id")).value_or(pad.value_or(65000));
  if (config.vocabSize < 1) contractMismatch(QString::fromUtf8("config.json vocab_size must be positive"));
  return config;
}

MarianPipeline::MarianPipeline(Options options, Config config, onnxi::UnigramTokenizer source,
                               onnxi::UnigramTokenizer target, Sessions sessions)
    : options_(std::move(options)),
      config_(config),
      sourceTokenizer_(std::move(source)),
      targetTokenizer_(std::move(target)),
      sessions_(std::move(sessions)) {}

QCoro::Task<std::shared_ptr<MarianPipeline>> MarianPipeline::load(QString folder, InferencePriority priority,
                                                                  Options options) {
  const QDir dir(folder);
  const Config config = readConfig(folder);
  const QString shared = dir.filePath(QString::fromUtf8("tokenizer.json"));
  if (!QFileInfo(shared).isFile()) contractMismatch(QString::fromUtf8("tokenizer.json is missing in ") + folder);
  auto fallback = readTokenizer(shared);
  const auto sideTokenizer = [&](const char* name) {
    const QString path = dir.filePath(QLatin1String(name));
    return QFileInfo(path).isFile() ? readTokenizer(path) : fallback;
  };
  auto source = sideTokenizer("source_tokenizer.json");
  auto target = sideTokenizer("target_tokenizer.json");

  Sessions sessions;
  std::exception_ptr failure;
  try {
    const QString prefix = QString::fromUtf8("marian/");
    for (const char* name : kModelFiles) {
      const QString path = dir.filePath(QLatin1String(name));
      if (!QFileInfo(path).isFile()) contractMismatch(QString::fromUtf8("%1 is missing in %2").arg(name, folder));
      auto session = co_await loadTranslationSession(options.loader, path, prefix, priority, *options.clock);
      if (!sessions.encoder) sessions.encoder = std::move(session);
      else if (!sessions.decoder) sessions.decoder = std::move(session);
      else sessions.decoderWithPast = std::move(session);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    std::vector<std::shared_ptr<NativeInferenceSession>> loadedSoFar{sessions.decoder, sessions.encoder};
    co_await unloadSessionsQuietly(std::move(loadedSoFar));
    std::rethrow_exception(failure);
  }
  co_return std::shared_ptr<MarianPipeline>(
      new MarianPipeline(std::move(options), config, std::move(source), std::move(target), std::move(sessions)));
}

std::optional<TranslationExecutionReport> MarianPipeline::executionReport() const {
  for (const auto& session : {sessions_.decoderWithPast, sessions_.decoder, sessions_.encoder}) {
    if (session && session->lastExecutionReport()) return TranslationExecutionReport{session->lastExecutionReport()->fields};
  }
  return std::nullopt;
}

void MarianPipeline::throwIfCancelled(const QString& requestId) const {
  if (cancelled_.contains(requestId)) throw MarianCancelledException();
}

QCoro::Task<TranslationGenerationResult> MarianPipeline::translate(TranslationGenerationRequest request) {
  const auto self = shared_from_this();
  const qint64 started = options_.clock->monotonicMicros();
  const qint64 tokensBefore = generatedTokens_;
  std::exception_ptr failure;
  TranslationGenerationResult result;
  try {
    if (disposed_) throw InferenceUnavailableFailure(QString::fromUtf8("the Marian pipeline is disposed"));
    result.text = co_await generate(request);
  } catch (...) {
    failure = std::current_exception();
  }
  cancelled_.remove(request.requestId);
  if (failure) std::rethrow_exception(failure);
  result.nativeRunMs = (options_.clock->monotonicMicros() - started) / 1000;
  result.generatedTokens = static_cast<int>(generatedTokens_ - tokensBefore);
  result.reachedTokenLimit = reachedTokenLimit_;
  if (const auto report = executionReport()) result.executionReport = report->fields;
  co_return result;
}

QCoro::Task<std::map<QString, NativeTensor>> MarianPipeline::runSession(std::shared_ptr<NativeInferenceSession> session,
                                                                        std::vector<NativeTensorInput> inputs,
                                                                        QStringList outputs,
                                                                        const TranslationGenerationRequest& request) {
  return runTrackedSession(running_, std::move(session), std::move(inputs), std::move(outputs), request,
                           [this](const QString& requestId) { throwIfCancelled(requestId); });
}

std::int64_t MarianPipeline::argmaxLast(const NativeTensor& logits) const {
  const auto values = logits.asFloat32List();
  const auto size = static_cast<std::size_t>(config_.vocabSize);
  if (values.size() < size)
    contractMismatch(QString::fromUtf8("logits hold %1 values, fewer than the vocabulary of %2").arg(values.size()).arg(size));
  const float* row = values.data() + (values.size() - size);
  float best = -1e30f;
  std::int64_t bestId = 0;
  for (std::size_t id = 0; id < size; ++id) {
    if (row[id] > best) {  // NaN never compares larger
      best = row[id];
      bestId = static_cast<std::int64_t>(id);
    }
  }
  return bestId;
}

QString MarianPipeline::decode(const std::vector<qint64>& ids) const {
  std::string text;
  const auto& pieces = targetTokenizer_.idToPiece();
  for (const qint64 id : ids) {
    if (id == config_.endId) continue;
    const auto found = pieces.find(id);
    if (found == pieces.end() || found->second == "<pad>" || found->second == "<unk>" || found->second == "</s>")
      continue;
    text += found->second;
  }
  return QString::fromStdString(text).replace(QString::fromStdString(targetTokenizer_.replacement()), QString::fromUtf8(" "))
      .trimmed();
}

QCoro::Task<QString> MarianPipeline::generate(const TranslationGenerationRequest& request) {
  const auto sourceIds = sourceTokenizer_.encode(request.text.toStdString(), kMaxSourceIds);
  const std::vector<qint64> ids(sourceIds.begin(), sourceIds.end());
  reachedTokenLimit_ = false;
  if (ids.empty()) co_return QString();

  auto encoderInputs = encoderInputsOf(ids);
  const QStringList hiddenOnly(QString::fromUtf8("last_hidden_state"));
  const auto encoded = co_await runSession(sessions_.encoder, std::move(encoderInputs), hiddenOnly, request);
  throwIfCancelled(request.requestId);
  const NativeTensor& hidden = requireOutput(encoded, QString::fromUtf8("last_hidden_state"));

  const QStringList firstOutputs = stepOutputs(true);
  const QStringList laterOutputs = stepOutputs(false);
  const QStringList order = cacheOrder();
  auto firstInputs = firstStepInputs(config_.decoderStartId, hidden, ids.size());
  const auto first = co_await runSession(sessions_.decoder, std::move(firstInputs), firstOutputs, request);
  throwIfCancelled(request.requestId);
  qint64 token = argmaxLast(requireOutput(first, QString::fromUtf8("logits")));
  std::map<QString, NativeTensor> cache;
  for (qsizetype i = 1; i < firstOutputs.size(); ++i) cache[order[i - 1]] = requireOutput(first, firstOutputs[i]);

  const auto ends = [&](qint64 id) { return id == config_.endId || id == config_.padId; };
  std::vector<qint64> output;
  if (!ends(token)) output.push_back(token);
  int steps = 0;
  while (steps < kMaxSteps && !ends(token)) {
    throwIfCancelled(request.requestId);
    auto inputs = laterStepInputs(token, ids.size(), order, cache);
    const auto step = co_await runSession(sessions_.decoderWithPast, std::move(inputs), laterOutputs, request);
    ++steps;
    throwIfCancelled(request.requestId);
    token = argmaxLast(requireOutput(step, QString::fromUtf8("logits")));
    // The decoder entries move on; the encoder entries keep the first step's values.
    for (qsizetype i = 1; i < laterOutputs.size(); ++i)
      cache[QString::fromUtf8("past_key_values.") + laterOutputs[i].mid(8)] = requireOutput(step, laterOutputs[i]);
    if (!ends(token)) output.push_back(token);
  }
  generatedTokens_ += static_cast<qint64>(output.size());
  reachedTokenLimit_ = steps == kMaxSteps && !ends(token);
  co_return decode(output);
}

QCoro::Task<void> MarianPipeline::cancel(QString requestId) {
  if (requestId.trimmed().isEmpty()) co_return;
  cancelled_.insert(requestId);
  if (const auto session = running_.value(requestId)) session->cancel(requestId);
}

QCoro::Task<void> MarianPipeline::dispose() {
  const auto self = shared_from_this();
  if (disposed_) co_return;
  disposed_ = true;
  std::vector<std::shared_ptr<NativeInferenceSession>> all{sessions_.encoder, sessions_.decoder,
                                                           sessions_.decoderWithPast};
  co_await unloadSessionsQuietly(std::move(all));
}

}  // namespace app
