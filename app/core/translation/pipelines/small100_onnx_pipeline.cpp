#include "app/core/translation/pipelines/small100_onnx_pipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/translation/text/translation_failure.h"
#include "common/json.h"

namespace app {

namespace {

using common::Json;

const QStringList kMonolithicFiles = {QString::fromUtf8("model.onnx"), QString::fromUtf8("tokenizer.json"),
                                      QString::fromUtf8("lang_tokens.json")};
const QStringList kSplitFiles = {QString::fromUtf8("encoder_model.onnx"), QString::fromUtf8("decoder_model_merged.onnx"),
                                 QString::fromUtf8("tokenizer.json"), QString::fromUtf8("lang_tokens.json")};

[[noreturn]] void contractMismatch(const QString& detail) { throw ModelContractMismatchFailure(detail); }

bool holdsAll(const QDir& dir, const QStringList& files) {
  return std::all_of(files.begin(), files.end(),
                     [&](const QString& name) { return QFileInfo(dir.filePath(name)).isFile(); });
}

QString runtimeRoot(const QString& modelDirectory) {
  const QDir dir(modelDirectory);
  if (holdsAll(dir, kMonolithicFiles) || holdsAll(dir, kSplitFiles)) return dir.path();
  for (const QString& child : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QDir sub(dir.filePath(child));
    if (holdsAll(sub, kMonolithicFiles) || holdsAll(sub, kSplitFiles)) return sub.path();
  }
  contractMismatch(QString::fromUtf8("no SMaLL-100 package in ") + modelDirectory);
}

QHash<QString, qint64> readLanguageTokens(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) contractMismatch(QString::fromUtf8("cannot read ") + path);
  const auto document = common::parseJson(file.readAll().toStdString());
  if (!document || !document->is_object()) contractMismatch(QString::fromUtf8("lang_tokens.json is not a JSON object"));
  const auto map = document->find("lang_to_id");
  if (map == document->end() || !map->is_object())
    contractMismatch(QString::fromUtf8("lang_tokens.json has no lang_to_id object"));
  QHash<QString, qint64> tokens;
  for (const auto& [code, id] : map->items()) {
    if (!id.is_number()) contractMismatch(QString::fromUtf8("lang_tokens.json entry %1 is not a number").arg(code.c_str()));
    const double value = std::trunc(id.get<double>());
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
      contractMismatch(QString::fromUtf8("lang_tokens.json entry %1 is out of range").arg(code.c_str()));
    tokens.insert(QString::fromStdString(code), static_cast<qint64>(value));
  }
  return tokens;
}

QStringList cacheNames(const char* prefix, bool decoderOnly) {
  QStringList names;
  for (int layer = 0; layer < Small100OnnxPipeline::kDecoderLayers; ++layer) {
    for (const char* kind : {"decoder", "encoder"}) {
      if (decoderOnly && QLatin1String(kind) == QLatin1String("encoder")) continue;
      for (const char* part : {"key", "value"}) names << QString::fromUtf8("%1%2.%3.%4").arg(prefix).arg(layer).arg(kind, part);
    }
  }
  return names;
}

QString pastNameOf(const QString& presentName) {
  return QString::fromUtf8("past_key_values.") + presentName.mid(QString::fromUtf8("present.").size());
}

void requireContract(const NativeInferenceSession& session, const QStringList& inputs, const QStringList& outputs) {
  const auto missing = missingSessionNames(session, inputs, outputs);
  if (!missing.isEmpty())
    contractMismatch(QString::fromUtf8("%1 lacks %2").arg(session.modelLabel(), missing.join(QString::fromUtf8(", "))));
}

void requireMonolithicContract(const NativeInferenceSession& session) {
  requireContract(session, {QString::fromUtf8("input_ids"), QString::fromUtf8("decoder_input_ids")},
                  {QString::fromUtf8("logits"), QString::fromUtf8("encoder_last_hidden_state")});
}

void requireSplitContract(const NativeInferenceSession& encoder, const NativeInferenceSession& decoder) {
  requireContract(encoder, {QString::fromUtf8("input_ids"), QString::fromUtf8("attention_mask")},
                  {QString::fromUtf8("last_hidden_state")});
  requireContract(decoder,
                  QStringList{QString::fromUtf8("input_ids"), QString::fromUtf8("encoder_hidden_states"),
                              QString::fromUtf8("encoder_attention_mask"), QString::fromUtf8("use_cache_branch")} +
                      cacheNames("past_key_values.", false),
                  QStringList{QString::fromUtf8("logits")} + cacheNames("present.", false));
}

const NativeTensor& requireOutput(const std::map<QString, NativeTensor>& outputs, const QString& name) {
  const auto found = outputs.find(name);
  if (found == outputs.end()) contractMismatch(QString::fromUtf8("output %1 is missing").arg(name));
  return found->second;
}

NativeTensorInput float32Of(const QString& name, const NativeTensor& tensor) {
  return NativeTensorInput{name, tensor.shape, tensor.data, QString::fromUtf8("float32")};
}

// Inputs are built outside the coroutines: GCC 12 cannot keep braced lists across a co_await.
NativeTensorInput idsInput(const QString& name, const std::vector<qint64>& ids) {
  return NativeTensorInput::int64(name, {1, static_cast<qint64>(ids.size())}, ids);
}

NativeTensorInput onesInput(const QString& name, std::size_t count) {
  return NativeTensorInput::int64(name, {1, static_cast<qint64>(count)}, std::vector<qint64>(count, 1));
}

std::vector<NativeTensorInput> inputList(NativeTensorInput first, NativeTensorInput second) {
  std::vector<NativeTensorInput> inputs;
  inputs.push_back(std::move(first));
  inputs.push_back(std::move(second));
  return inputs;
}

// The 12 cache inputs, empty: [1, 16, 0, 64] each.
std::map<QString, NativeTensorInput> emptyDecoderCache() {
  std::map<QString, NativeTensorInput> cache;
  for (const QString& name : cacheNames("past_key_values.", false))
    cache.emplace(name, NativeTensorInput::float32(name, {1, 16, 0, 64}, {}));
  return cache;
}

// The first step asks for every present tensor, later steps for the decoder's only.
QStringList decoderOutputs(bool firstStep) {
  return QStringList{QStringLiteral("logits")} + cacheNames("present.", !firstStep);
}

std::vector<NativeTensorInput> decoderStepInputs(qint64 current, const NativeTensor& hidden, std::size_t sourceLength,
                                                 bool useCache, const std::map<QString, NativeTensorInput>& cache) {
  std::vector<NativeTensorInput> inputs{
      NativeTensorInput::int64(QStringLiteral("input_ids"), {1, 1}, {current}),
      float32Of(QStringLiteral("encoder_hidden_states"), hidden),
      onesInput(QStringLiteral("encoder_attention_mask"), sourceLength), NativeTensorInput::boolean(useCache)};
  for (const QString& name : cacheNames("past_key_values.", false)) inputs.push_back(cache.at(name));
  return inputs;
}

}  // namespace

qint64 small100ArgmaxLast(const std::vector<float>& logits) {
  if (logits.size() < Small100OnnxPipeline::kVocabulary)
    contractMismatch(QString::fromUtf8("logits hold %1 values, fewer than the vocabulary").arg(logits.size()));
  const float* row = logits.data() + (logits.size() - Small100OnnxPipeline::kVocabulary);
  float best = -std::numeric_limits<float>::infinity();
  qint64 bestId = 0;
  bool anyNumber = false;
  for (std::size_t id = 0; id < Small100OnnxPipeline::kVocabulary; ++id) {
    if (std::isnan(row[id])) continue;
    anyNumber = true;
    if (id == static_cast<std::size_t>(Small100OnnxPipeline::kPadding)) continue;
    if (row[id] > best) {
      best = row[id];
      bestId = static_cast<qint64>(id);
    }
  }
  if (!anyNumber) throw GenerationFailedFailure(QString::fromUtf8("the model's logits hold no number"));
  return bestId;
}

bool small100Degenerate(const std::vector<qint64>& ids) {
  const auto n = ids.size();
  if (n >= 6 && std::all_of(ids.end() - 6, ids.end(), [&](qint64 id) { return id == ids.back(); })) return true;
  for (std::size_t p = 2; p <= 4; ++p) {
    if (n < 3 * p) continue;
    bool repeats = true;
    for (std::size_t i = n - 2 * p; i < n && repeats; ++i) repeats = ids[i] == ids[i - p];
    if (repeats) return true;
  }
  return false;
}

Small100OnnxPipeline::Small100OnnxPipeline(Options options, Small100Tokenizer tokenizer,
                                           QHash<QString, qint64> languageTokens, Sessions sessions)
    : options_(std::move(options)),
      tokenizer_(std::move(tokenizer)),
      languageTokens_(std::move(languageTokens)),
      sessions_(std::move(sessions)) {
  tail_.complete(true);
}

QCoro::Task<std::shared_ptr<Small100OnnxPipeline>> Small100OnnxPipeline::load(QString modelDirectory,
                                                                              InferencePriority priority,
                                                                              Options options) {
  const QDir root(runtimeRoot(modelDirectory));
  auto tokenizer = Small100Tokenizer::fromFile(root.filePath(QString::fromUtf8("tokenizer.json")));
  auto languageTokens = readLanguageTokens(root.filePath(QString::fromUtf8("lang_tokens.json")));
  const auto& clock = *options.clock;
  const QString prefix = QString::fromUtf8("small100/");
  Sessions sessions;
  std::exception_ptr failure;
  try {
    if (holdsAll(root, kMonolithicFiles)) {
      sessions.monolithic = co_await loadTranslationSession(options.loader, root.filePath(QString::fromUtf8("model.onnx")),
                                                            prefix, priority, clock);
      requireMonolithicContract(*sessions.monolithic);
    } else {
      sessions.encoder = co_await loadTranslationSession(
          options.loader, root.filePath(QString::fromUtf8("encoder_model.onnx")), prefix, priority, clock);
      sessions.decoder = co_await loadTranslationSession(
          options.loader, root.filePath(QString::fromUtf8("decoder_model_merged.onnx")), prefix, priority, clock);
      requireSplitContract(*sessions.encoder, *sessions.decoder);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    std::vector<std::shared_ptr<NativeInferenceSession>> loadedSoFar{sessions.decoder, sessions.encoder,
                                                                     sessions.monolithic};
    co_await unloadSessionsQuietly(std::move(loadedSoFar));
    std::rethrow_exception(failure);
  }
  co_return std::shared_ptr<Small100OnnxPipeline>(
      new Small100OnnxPipeline(std::move(options), std::move(tokenizer), std::move(languageTokens), std::move(sessions)));
}

Small100OnnxPipeline::DecodePath Small100OnnxPipeline::decodePath() const {
  if (sessions_.monolithic) return DecodePath::monolithic;
  if (options_.useWorkerDecodeState && sessions_.decoder && sessions_.encoder &&
      sessions_.decoder->supportsSmall100DecodeStateWith(*sessions_.encoder))
    return DecodePath::workerResident;
  return DecodePath::application;
}

std::optional<TranslationExecutionReport> Small100OnnxPipeline::executionReport() const {
  for (const auto& session : {sessions_.monolithic, sessions_.decoder, sessions_.encoder}) {
    if (session && session->lastExecutionReport()) return TranslationExecutionReport{session->lastExecutionReport()->fields};
  }
  return std::nullopt;
}

bool Small100OnnxPipeline::isCancelled(const QString& requestId) const {
  return !requestId.isEmpty() && cancelled_.contains(requestId);
}

void Small100OnnxPipeline::throwIfCancelled(const QString& requestId) const {
  if (isCancelled(requestId)) throw Small100TranslationCancelled();
}

qint64 Small100OnnxPipeline::languageToken(const QString& code) const {
  const QString key = code == QLatin1String("zh-Hans") || code == QLatin1String("zh-Hant") ? QString::fromUtf8("zh") : code;
  const auto found = languageTokens_.constFind(key);
  if (found == languageTokens_.constEnd()) contractMismatch(QString::fromUtf8("no language token for ") + code);
  return *found;
}

std::vector<qint64> Small100OnnxPipeline::sourceIds(const TranslationGenerationRequest& request) const {
  std::vector<qint64> ids{languageToken(request.targetLanguage)};
  try {
    const auto encoded = tokenizer_.encode(
        tokenizer_.applyBoundedTranslationTerms(request.text, request.translationContext), kMaxSourceIds);
    ids.insert(ids.end(), encoded.begin(), encoded.end());
  } catch (const Small100TokenLimitExceeded& exceeded) {
    throw SourceTokenLimitExceededFailure(QString::fromUtf8("%1/%2").arg(exceeded.count()).arg(exceeded.limit()));
  }
  ids.push_back(kEndOfSequence);
  return ids;
}

QCoro::Task<TranslationGenerationResult> Small100OnnxPipeline::translate(TranslationGenerationRequest request) {
  if (disposing_ || disposed_) throw InferenceUnavailableFailure(QString::fromUtf8("the SMaLL-100 pipeline is disposed"));
  const auto self = shared_from_this();
  accepted_.insert(request.requestId);
  co_return co_await runExclusive(std::move(request));
}

QCoro::Task<TranslationGenerationResult> Small100OnnxPipeline::runExclusive(TranslationGenerationRequest request) {
  const auto self = shared_from_this();
  const Completion<bool> previous = tail_;
  const Completion<bool> mine;
  tail_ = mine;
  std::exception_ptr failure;
  std::optional<TranslationGenerationResult> result;
  try {
    co_await previous.result();
    result = co_await translateNow(request);
  } catch (...) {
    failure = std::current_exception();
  }
  cancelled_.remove(request.requestId);
  running_.remove(request.requestId);
  accepted_.remove(request.requestId);
  mine.complete(true);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

QCoro::Task<TranslationGenerationResult> Small100OnnxPipeline::translateNow(const TranslationGenerationRequest& request) {
  if (disposed_) throw InferenceUnavailableFailure(QString::fromUtf8("the SMaLL-100 pipeline is disposed"));
  throwIfCancelled(request.requestId);  // cancelled while it waited in the chain: no model run
  const DecodePath path = decodePath();
  if (path != DecodePath::monolithic && !(sessions_.encoder && sessions_.decoder))
    contractMismatch(QString::fromUtf8("the SMaLL-100 pipeline has no sessions"));
  const auto source = sourceIds(request);
  const qint64 started = options_.clock->monotonicMicros();
  Decoded decoded;
  switch (path) {
    case DecodePath::monolithic:
      decoded = co_await translateMonolithic(request, source);
      break;
    case DecodePath::workerResident:
      decoded = co_await translateWorkerResident(request, source);
      break;
    case DecodePath::application:
      decoded = co_await translateInApplication(request, source);
      break;
  }
  TranslationGenerationResult result;
  result.text = tokenizer_.decode(decoded.ids);
  result.nativeRunMs = (options_.clock->monotonicMicros() - started) / 1000;
  result.generatedTokens = static_cast<int>(decoded.ids.size());
  result.reachedTokenLimit = decoded.reachedTokenLimit;
  if (const auto report = executionReport()) result.executionReport = report->fields;
  co_return result;
}

QCoro::Task<Small100OnnxPipeline::Decoded> Small100OnnxPipeline::decodeLoop(const TranslationGenerationRequest& request,
                                                                           const NextToken& next) {
  const int limit = std::clamp(request.maxNewTokens, 1, kMaxNewTokens);
  Decoded decoded;
  qint64 current = kEndOfSequence;
  for (int step = 0; step < limit; ++step) {
    throwIfCancelled(request.requestId);
    const qint64 id = co_await next(current);
    throwIfCancelled(request.requestId);
    if (id == kEndOfSequence || id == kPadding) break;
    decoded.ids.push_back(id);
    if (small100Degenerate(decoded.ids)) break;
    if (static_cast<int>(decoded.ids.size()) == limit) decoded.reachedTokenLimit = true;
    current = id;
  }
  co_return decoded;
}

QCoro::Task<std::map<QString, NativeTensor>> Small100OnnxPipeline::runSession(
    std::shared_ptr<NativeInferenceSession> session, std::vector<NativeTensorInput> inputs, QStringList outputs,
    const TranslationGenerationRequest& request) {
  return runTrackedSession(running_, std::move(session), std::move(inputs), std::move(outputs), request,
                           [this](const QString& requestId) { throwIfCancelled(requestId); });
}

QCoro::Task<Small100OnnxPipeline::Decoded> Small100OnnxPipeline::translateMonolithic(
    const TranslationGenerationRequest& request, const std::vector<qint64>& source) {
  std::vector<qint64> decoderIds(1, kEndOfSequence);
  const QStringList logitsOnly(QString::fromUtf8("logits"));
  const NextToken next = [&](qint64) -> QCoro::Task<qint64> {
    auto inputs = inputList(idsInput(QString::fromUtf8("input_ids"), source),
                            idsInput(QString::fromUtf8("decoder_input_ids"), decoderIds));
    const auto outputs = co_await runSession(sessions_.monolithic, std::move(inputs), logitsOnly, request);
    const qint64 id = small100ArgmaxLast(requireOutput(outputs, QString::fromUtf8("logits")).asFloat32List());
    decoderIds.push_back(id);
    co_return id;
  };
  co_return co_await decodeLoop(request, next);
}

QCoro::Task<Small100OnnxPipeline::Decoded> Small100OnnxPipeline::translateWorkerResident(
    const TranslationGenerationRequest& request, const std::vector<qint64>& source) {
  const auto decoder = sessions_.decoder;
  running_.insert(request.requestId, decoder);
  std::optional<QString> stateId;
  std::exception_ptr failure;
  Decoded decoded;
  try {
    auto mask = onesInput(QString::fromUtf8("attention_mask"), source.size());
    auto ids = idsInput(QString::fromUtf8("input_ids"), source);
    stateId = co_await decoder->small100DecodeBegin(std::move(mask), sessions_.encoder, std::move(ids),
                                                    request.priority, request.requestId);
    const NextToken next = [&](qint64 current) -> QCoro::Task<qint64> {
      co_return co_await decoder->small100DecodeStep(current, *stateId, request.priority, request.requestId);
    };
    decoded = co_await decodeLoop(request, next);
  } catch (...) {
    failure = std::current_exception();
  }
  if (stateId) {
    try {
      co_await decoder->small100DecodeEnd(*stateId, request.priority, request.requestId);
    } catch (const std::exception&) {
      // The state dies with the worker or its session anyway; the translation's own outcome counts.
    }
  }
  if (running_.value(request.requestId) == decoder) running_.remove(request.requestId);
  if (failure && isCancelled(request.requestId)) throw Small100TranslationCancelled();
  if (failure) std::rethrow_exception(failure);
  co_return decoded;
}

QCoro::Task<Small100OnnxPipeline::Decoded> Small100OnnxPipeline::translateInApplication(
    const TranslationGenerationRequest& request, const std::vector<qint64>& source) {
  auto encoderInputs = inputList(idsInput(QString::fromUtf8("input_ids"), source),
                                 onesInput(QString::fromUtf8("attention_mask"), source.size()));
  const QStringList hiddenOnly(QString::fromUtf8("last_hidden_state"));
  const auto encoded = co_await runSession(sessions_.encoder, std::move(encoderInputs), hiddenOnly, request);
  const NativeTensor hidden = requireOutput(encoded, QString::fromUtf8("last_hidden_state"));
  auto cache = emptyDecoderCache();
  const QStringList firstOutputs = decoderOutputs(true);
  const QStringList laterOutputs = decoderOutputs(false);
  bool first = true;
  const NextToken next = [&](qint64 current) -> QCoro::Task<qint64> {
    auto inputs = decoderStepInputs(current, hidden, source.size(), !first, cache);
    const QStringList& wanted = first ? firstOutputs : laterOutputs;
    const auto outputs = co_await runSession(sessions_.decoder, std::move(inputs), wanted, request);
    const qint64 id = small100ArgmaxLast(requireOutput(outputs, QString::fromUtf8("logits")).asFloat32List());
    if (id != kEndOfSequence && id != kPadding) {
      for (qsizetype i = 1; i < wanted.size(); ++i) {
        const QString past = pastNameOf(wanted[i]);
        cache.insert_or_assign(past, float32Of(past, requireOutput(outputs, wanted[i])));
      }
    }
    first = false;
    co_return id;
  };
  co_return co_await decodeLoop(request, next);
}

QCoro::Task<void> Small100OnnxPipeline::cancel(QString requestId) {
  const auto self = shared_from_this();
  const QString id = requestId.trimmed();
  if (id.isEmpty() || !accepted_.contains(requestId)) co_return;
  cancelled_.insert(requestId);
  if (const auto session = running_.value(requestId)) session->cancel(requestId);
  co_return;
}

QCoro::Task<void> Small100OnnxPipeline::dispose() {
  const auto self = shared_from_this();
  if (disposing_ || disposed_) co_return;
  disposing_ = true;
  co_await tail_.result();
  disposed_ = true;
  std::vector<std::shared_ptr<NativeInferenceSession>> all{sessions_.encoder, sessions_.decoder, sessions_.monolithic};
  co_await unloadSessionsQuietly(std::move(all));
}

}  // namespace app
