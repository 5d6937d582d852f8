#include "app/core/history/semantic/history_model_indexer.h"

#include <cmath>
#include <numeric>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/history/off_thread.h"
#include "app/core/inference/native_inference_bridge.h"
#include "app/core/inference/native_inference_session.h"
#include "app/core/models/registry/model_file_verifier.h"
#include "app/core/models/registry/model_registry.h"
#include "onnx_interpreter/model/onnx_model.h"

namespace app {

namespace {

constexpr int kLargestChunk = 2048;
constexpr qint64 kChunkTokens = 480;
constexpr int kFallbackChunk = 128;
constexpr int kOverlap = 32;
constexpr qint64 kEmbedTokens = 512;
// The published files are 118 MB and 17 MB; the manifest gives no sizes, so a body is cut off here.
constexpr qint64 kDownloadFileCap = 256LL << 20;

QString errorText(const std::exception& e) {
  if (const auto* native = dynamic_cast<const NativeInferenceError*>(&e)) return native->message();
  return QString::fromUtf8(e.what());
}

bool isSha256(const QString& digest) {
  static const QString hex = QStringLiteral("0123456789abcdefABCDEF");
  return digest.size() == 64 && std::all_of(digest.begin(), digest.end(), [](QChar c) { return hex.contains(c); });
}

// Length 0 or NaN gives none.
std::optional<std::vector<float>> normalized(std::vector<float> vector) {
  double sum = 0;
  for (float v : vector) sum += double(v) * v;
  const double length = std::sqrt(sum);
  if (!(length > 0)) return std::nullopt;
  for (float& v : vector) v = float(v / length);
  return vector;
}

enum class InputRole { ids, mask, types, none };

InputRole roleOf(const QString& name) {
  if (name.contains(QLatin1String("input_ids"))) return InputRole::ids;
  if (name.contains(QLatin1String("attention_mask"))) return InputRole::mask;
  if (name.contains(QLatin1String("token_type_ids"))) return InputRole::types;
  return InputRole::none;
}

QCoro::Task<void> unloadSession(std::shared_ptr<NativeInferenceSession> session) { co_await session->unload(); }

}  // namespace

HistoryModelIndexer::HistoryModelIndexer(Services services, std::optional<QString> modelsRoot)
    : services_(std::move(services)), modelsRootOverride_(std::move(modelsRoot)), backend_(backendFromEnvironment()) {
  pool_.setMaxThreadCount(1);
}

HistoryModelIndexer::~HistoryModelIndexer() { pool_.waitForDone(); }

InferencePlanBackend HistoryModelIndexer::backendFromEnvironment() {
  const QString value = qEnvironmentVariable("QUORVEL_SEMANTIC_BACKEND").trimmed().toLower();
  if (value == QLatin1String("cpu")) return InferencePlanBackend::cpu;
  if (value == QLatin1String("directml")) return InferencePlanBackend::directml;
  return InferencePlanBackend::autoSelect;
}

ModelDownloadManager::Options HistoryModelIndexer::defaultDownloadOptions() {
  ModelDownloadManager::Options options;
  options.unsizedBodyLimit = kDownloadFileCap;
  return options;
}

QString HistoryModelIndexer::modelRootPath() const {
  if (modelsRootOverride_ && !modelsRootOverride_->trimmed().isEmpty()) return modelsRootOverride_->trimmed();
  return services_.configuredModelsRoot;
}

QString HistoryModelIndexer::versionDir() const {
  const ModelRegistry registry(modelRootPath(), services_.registryCaches, services_.verifier);
  return QDir(registry.modelDir(QString::fromLatin1(kSemanticRegistryId))).filePath(services_.manifest.version);
}

QCoro::Task<bool> HistoryModelIndexer::loadLocal() {
  if (modelRootPath().isEmpty()) {  // no models root: nothing is looked up relative to the working folder
    status_ = HistorySemanticStatus::unavailable;
    co_return false;
  }
  const QDir version(versionDir());
  const HistoryModelManifest& manifest = services_.manifest;
  const auto onnx = std::find_if(manifest.files.begin(), manifest.files.end(),
                                 [](const HistoryModelFile& f) { return f.relativePath.endsWith(QLatin1String(".onnx")); });
  const QString tokenizerPath = version.filePath(QStringLiteral("tokenizer.json"));
  if (onnx == manifest.files.end() || !QFileInfo::exists(version.filePath(onnx->relativePath)) ||
      !QFileInfo::exists(tokenizerPath)) {
    status_ = HistorySemanticStatus::unavailable;
    co_return false;
  }
  const QString modelPath = version.filePath(onnx->relativePath);
  // Loop state lives at function scope: GCC 12 mis-destroys locals of a nested block around a co_await.
  QString path;
  QString digest;
  for (size_t i = 0; i < manifest.files.size(); ++i) {
    path = version.filePath(manifest.files[i].relativePath);
    digest = manifest.files[i].sha256;
    if (!co_await services_.verifier.verifyModelFile(path, digest, 0)) {
      status_ = HistorySemanticStatus::failed;
      lastError_ = QStringLiteral("模型文件校验失败：") + manifest.files[i].relativePath;
      co_return false;
    }
  }
  // The steps live in their own coroutine, so nothing is declared inside the try block.
  std::optional<QString> failure;
  try {
    modelPath_ = modelPath;
    co_await loadInstalled();
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (failure) {
    status_ = HistorySemanticStatus::failed;
    lastError_ = QStringLiteral("模型加载失败：") + *failure;
    co_return false;
  }
  status_ = HistorySemanticStatus::ready;
  lastError_.reset();
  co_return true;
}

QCoro::Task<void> HistoryModelIndexer::loadInstalled() {
  const QString versionPath = versionDir();
  const QString tokenizerPath = QDir(versionPath).filePath(QStringLiteral("tokenizer.json"));
  QFile file(tokenizerPath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("cannot read " + tokenizerPath.toStdString() + ": " + file.errorString().toStdString());
  }
  const QByteArray json = file.readAll();
  tokenizer_ = HistoryTokenizer::fromJson(std::string_view(json.constData(), size_t(json.size())));
  nativeSession_.reset();
  if (!nativeGivenUp_) {
    std::shared_ptr<NativeInferenceSession> session = co_await tryLoadNative();
    nativeSession_ = std::move(session);
  }
  if (!nativeSession_) co_await loadCpuModel();
  ModelDownloadManager manager(services_.installTables, services_.verifier, services_.download);
  if (lease_) lease_->release();
  lease_ = manager.acquireLease(versionPath, QString::fromLatin1(kSemanticRegistryId));
}

InferenceExecutionPlan HistoryModelIndexer::loadPlan() const {
  InferenceExecutionPlan::Fields fields;
  fields.requestId = QStringLiteral("semantic-load-%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000);
  fields.taskKind = QStringLiteral("semantic");
  fields.modelId = QString::fromLatin1(kSemanticModelRepository);
  fields.backend = backend_;
  fields.cpuThreads = InferenceExecutionPlan::localCpu(fields.modelId, fields.requestId, fields.taskKind).cpuThreads();
  return InferenceExecutionPlan(fields);
}

QCoro::Task<std::shared_ptr<NativeInferenceSession>> HistoryModelIndexer::tryLoadNative() {
  std::shared_ptr<NativeInferenceSession> session;
  if (!services_.bridge || !modelPath_) co_return session;
  try {
    session = co_await services_.bridge->loadModel(*modelPath_, loadPlan(), QString::fromLatin1(kSemanticModelRepository),
                                                   InferencePriority::background, QStringLiteral("semantic"));
  } catch (const std::exception&) {
    session.reset();  // the interpreter takes over
  }
  co_return session;
}

// Not a coroutine: GCC 12 destroys a closure made inside a coroutine twice.
static QCoro::Task<std::shared_ptr<onnxi::OnnxModel>> readInterpreterModel(QThreadPool& pool, const QString& path) {
  return offThread(pool, [path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    auto model = onnxi::OnnxModel::fromBytes(std::string_view(bytes.constData(), size_t(bytes.size())));
    try {
      model->parallelize();
    } catch (const std::exception&) {
      // runs unparallelised
    }
    return model;
  });
}

QCoro::Task<void> HistoryModelIndexer::loadCpuModel() {
  if (!modelPath_) throw std::runtime_error("semantic model path is missing");
  cpuModel_ = co_await readInterpreterModel(pool_, *modelPath_);
}

QCoro::Task<void> HistoryModelIndexer::fallbackToCpu() {
  std::shared_ptr<NativeInferenceSession> session = std::move(nativeSession_);
  nativeSession_.reset();
  nativeGivenUp_ = true;
  if (session) co_await session->unload();
  if (!cpuModel_) co_await loadCpuModel();
}

QCoro::Task<bool> HistoryModelIndexer::ensureDownloaded() {
  const bool joins = downloadInFlight_.has_value();
  const Completion<bool> attempt = joins ? *downloadInFlight_ : Completion<bool>();
  if (joins) {
    co_await attempt.result();
    co_return status_ == HistorySemanticStatus::ready;
  }
  downloadInFlight_ = attempt;
  co_await downloadAndLoad();
  if (downloadInFlight_ && downloadInFlight_->sameAs(attempt)) downloadInFlight_.reset();
  attempt.complete(true);
  co_return status_ == HistorySemanticStatus::ready;
}

QCoro::Task<void> HistoryModelIndexer::downloadAndLoad() {
  if (co_await loadLocal()) co_return;
  status_ = HistorySemanticStatus::downloading;
  std::optional<QString> failure;
  try {
    co_await installAndLoad();
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  if (failure) {
    status_ = HistorySemanticStatus::failed;
    lastError_ = QStringLiteral("语义模型下载失败：") + *failure;
  }
}

QCoro::Task<void> HistoryModelIndexer::installAndLoad() {
  const HistoryModelManifest& source = services_.manifest;
  if (modelRootPath().isEmpty()) throw std::runtime_error("no models root is configured");
  LocalModelManifest manifest{QString::fromLatin1(kSemanticRegistryId), source.version, {},
                              QStringLiteral("Apache-2.0"), {QStringLiteral("semantic-search")}};
  for (const auto& file : source.files) {
    // Nothing is installed unchecked: a file without a known digest is refused before any byte is fetched.
    if (!isSha256(file.sha256)) throw std::runtime_error("no SHA-256 digest is known for " + file.relativePath.toStdString());
    manifest.artifacts.push_back({QStringLiteral("https://huggingface.co/") + source.modelId + "/resolve/" +
                                      source.version + "/" + file.relativePath + "?download=true",
                                  file.sha256, 0, file.relativePath, {}});
  }
  const ModelRegistry registry(modelRootPath(), services_.registryCaches, services_.verifier);
  ModelDownloadManager manager(services_.installTables, services_.verifier, services_.download);
  co_await manager.install(std::nullopt, manifest, registry.modelDir(manifest.id));
  if (!co_await loadLocal()) throw std::runtime_error(lastError_.value_or(QStringLiteral("模型加载失败")).toStdString());
}

QStringList HistoryModelIndexer::tokenChunks(const QString& text, const HistoryTokenizer& tokenizer) {
  const std::u32string points = text.trimmed().toStdU32String();
  const int n = int(points.size());
  QStringList chunks;
  const auto piece = [&](int start, int length) { return QString::fromStdU32String(points.substr(start, length)); };
  int s = 0;
  while (s < n) {
    const int r = n - s;
    int lo = 0;
    int hi = std::min(r, kLargestChunk);
    while (lo < hi) {
      const int m = (lo + hi + 1) / 2;
      const QByteArray utf8 = piece(s, m).toUtf8();
      const auto ids = tokenizer.encode(std::string_view(utf8.constData(), size_t(utf8.size())),
                                        std::max<qint64>(512, 2LL * m + 32));
      if (qint64(ids.size()) > kChunkTokens) hi = m - 1;
      else lo = m;
    }
    if (lo == 0) lo = std::min(r, kFallbackChunk);
    chunks.push_back(piece(s, lo));
    if (s + lo >= n) break;
    s = std::max(s + 1, s + lo - kOverlap);
  }
  return chunks;
}

std::vector<float> HistoryModelIndexer::meanPool(const std::vector<float>& values, const std::vector<qint64>& shape,
                                                 qint64 t) {
  if (shape.size() < 3) return values;
  const qint64 length = shape[shape.size() - 2];
  const qint64 d = shape.back();
  const qint64 k = std::min(length, t);
  std::vector<float> result(size_t(std::max<qint64>(d, 0)), 0.0f);
  if (k <= 0 || qint64(values.size()) < k * d) return result;
  for (qint64 j = 0; j < d; ++j) {
    double sum = 0;
    for (qint64 i = 0; i < k; ++i) sum += values[size_t(i * d + j)];
    result[size_t(j)] = float(sum / double(k));
  }
  return result;
}

QString HistoryModelIndexer::outputName(const QStringList& outputs) {
  for (const auto& name : outputs) {
    if (name.toLower().contains(QLatin1String("last_hidden_state"))) return name;
  }
  if (outputs.size() == 1) return outputs.front();
  throw std::runtime_error("E5 output contract is ambiguous: " + outputs.join(QStringLiteral(", ")).toStdString());
}

struct HistoryModelIndexer::Inputs {
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> mask;
  std::vector<std::int64_t> types;

  Inputs(const HistoryTokenizer& tokenizer, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    ids = tokenizer.encode(std::string_view(utf8.constData(), size_t(utf8.size())), kEmbedTokens);
    mask.assign(ids.size(), 1);
    types.assign(ids.size(), 0);
  }
  const std::vector<std::int64_t>* forRole(InputRole role) const {
    switch (role) {
      case InputRole::ids: return &ids;
      case InputRole::mask: return &mask;
      case InputRole::types: return &types;
      case InputRole::none: return nullptr;
    }
    return nullptr;
  }
};

QCoro::Task<std::vector<std::vector<float>>> HistoryModelIndexer::embedChunks(QString text) {
  if (status_ != HistorySemanticStatus::ready || (!cpuModel_ && !nativeSession_) || !tokenizer_) co_return {};
  const QStringList chunks = tokenChunks(text, *tokenizer_);
  std::vector<std::vector<float>> vectors;
  std::optional<std::vector<float>> vector;
  for (qsizetype i = 0; i < chunks.size(); ++i) {
    vector = co_await embedSingle(chunks[i], InferencePriority::background);
    if (!vector) co_return std::vector<std::vector<float>>();
    vectors.push_back(std::move(*vector));
  }
  co_return vectors;
}

QCoro::Task<std::optional<std::vector<float>>> HistoryModelIndexer::embed(QString text) {
  co_return co_await embedSingle(text, InferencePriority::interactive);
}

QCoro::Task<std::optional<std::vector<float>>> HistoryModelIndexer::embedSingle(QString text,
                                                                                 InferencePriority priority) {
  if (status_ != HistorySemanticStatus::ready || !tokenizer_) co_return std::nullopt;
  if (!nativeSession_) co_return co_await embedSingleCpu(text);
  std::optional<std::vector<float>> vector;
  try {
    vector = co_await embedSingleNative(text, priority);
  } catch (const std::exception&) {
    vector.reset();
  }
  if (vector) co_return vector;
  co_await fallbackToCpu();
  co_return co_await embedSingleCpu(text);
}

QCoro::Task<std::vector<float>> HistoryModelIndexer::embedSingleNative(QString text, InferencePriority priority) {
  const std::shared_ptr<NativeInferenceSession> session = nativeSession_;
  const Inputs inputs(*tokenizer_, text);
  const qint64 n = qint64(inputs.ids.size());
  std::vector<NativeTensorInput> tensors;
  for (const QString& name : session->inputs()) {
    if (const auto* values = inputs.forRole(roleOf(name))) {
      tensors.push_back(NativeTensorInput::int64(name, {1, n}, std::vector<qint64>(values->begin(), values->end())));
    }
  }
  if (tensors.empty()) throw std::runtime_error("the semantic model takes none of its inputs by name");
  const QString output = outputName(session->outputs());
  const QStringList wanted{output};
  const auto results = co_await session->runMulti(std::move(tensors), wanted, priority);
  const auto found = results.find(output);
  if (found == results.end()) throw std::runtime_error("the semantic model gave no " + output.toStdString());
  auto vector = normalized(meanPool(found->second.asFloat32List(), found->second.shape, n));
  if (!vector) throw std::runtime_error("empty E5 embedding");
  co_return std::move(*vector);
}

QCoro::Task<std::optional<std::vector<float>>> HistoryModelIndexer::embedSingleCpu(QString text) {
  std::optional<std::vector<float>> vector;
  try {
    vector = co_await runInterpreter(text);
  } catch (const std::exception&) {
    vector.reset();
  }
  co_return vector;
}

// Not a coroutine: the whole run, pooling included, happens on the pool thread.
QCoro::Task<std::optional<std::vector<float>>> HistoryModelIndexer::runInterpreter(const QString& text) {
  return offThread(pool_, [model = cpuModel_, tokenizer = tokenizer_, text]() -> std::optional<std::vector<float>> {
    if (!model || !tokenizer) return std::nullopt;
    const Inputs inputs(*tokenizer, text);
    const qint64 n = qint64(inputs.ids.size());
    std::map<std::string, onnxi::Tensor> tensors;
    for (const auto& spec : model->inputSpecs()) {
      if (const auto* values = inputs.forRole(roleOf(QString::fromStdString(spec.name)))) {
        tensors.emplace(spec.name, onnxi::Tensor::fromInt64(onnxi::Int64Buffer(*values), {1, n}));
      }
    }
    const auto names = model->outputNames();
    if (tensors.empty() || names.empty()) return std::nullopt;
    const onnxi::NamedTensors results = model->run(tensors, {names.front()});
    const auto found =
        std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.first == names.front(); });
    if (found == results.end() || found->second.dtype != onnxi::DType::float32) return std::nullopt;
    const onnxi::Tensor& tensor = found->second;
    return normalized(meanPool(std::vector<float>(tensor.floatData.begin(), tensor.floatData.end()),
                               std::vector<qint64>(tensor.shape.begin(), tensor.shape.end()), n));
  });
}

void HistoryModelIndexer::dispose() {
  if (lease_) lease_->release();
  lease_.reset();
  if (auto session = std::move(nativeSession_)) {
    nativeSession_.reset();
    unloadSession(std::move(session));
  }
  pool_.waitForDone();
  if (cpuModel_) cpuModel_->dispose();
  cpuModel_.reset();
}

}  // namespace app
