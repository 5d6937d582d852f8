#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include "app/core/history/history_semantic_index.h"
#include "app/core/history/semantic/history_model_manifest.h"
#include "app/core/history/semantic/history_tokenizer.h"
#include "app/core/inference/completion.h"
#include "app/core/inference/inference_execution_plan.h"
#include "app/core/models/downloads/model_download_manager.h"

namespace onnxi {
class OnnxModel;
}

namespace app {

class ModelFileVerifier;
class NativeInferenceBridge;
class NativeInferenceSession;
struct ModelRegistryCaches;

// The multilingual E5 embedding model: found under the models root, checked, downloaded when
// missing, run natively through the bridge with the in-application interpreter as fallback.
// Lives on the main window's loop.
class HistoryModelIndexer final : public HistorySemanticIndexer {
 public:
  // The engine's services; they outlive the indexer.
  struct Services {
    ModelFileVerifier& verifier;
    ModelInstallTables& installTables;
    ModelRegistryCaches& registryCaches;
    NativeInferenceBridge* bridge = nullptr;  // none: the interpreter only
    QString configuredModelsRoot;             // used when no root is given
    ModelDownloadManager::Options download = defaultDownloadOptions();
    HistoryModelManifest manifest = HistoryModelManifest::fromRegistry();
  };

  HistoryModelIndexer(Services services, std::optional<QString> modelsRoot);
  ~HistoryModelIndexer() override;

  HistorySemanticStatus status() const override { return status_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  InferencePlanBackend backend() const { return backend_; }
  bool runsNatively() const { return nativeSession_ != nullptr; }
  QString versionDir() const;

  QCoro::Task<bool> ensureDownloaded() override;
  QCoro::Task<bool> loadLocal();
  QCoro::Task<std::vector<std::vector<float>>> embedChunks(QString text) override;
  QCoro::Task<std::optional<std::vector<float>>> embed(QString text) override;
  void dispose() override;

  // The backend QUORVEL_SEMANTIC_BACKEND asks for.
  static InferencePlanBackend backendFromEnvironment();
  // Each file of an unsized download is cut off at this many bytes.
  static ModelDownloadManager::Options defaultDownloadOptions();
  // The chunks of a text: the longest prefixes of at most 480 tokens, overlapping by 32 code points.
  static QStringList tokenChunks(const QString& text, const HistoryTokenizer& tokenizer);
  // The mean of the first t rows of the first batch entry; a vector of rank < 3 is taken as it is.
  static std::vector<float> meanPool(const std::vector<float>& values, const std::vector<qint64>& shape, qint64 t);
  // The output a native session is read from; throws when the names do not tell.
  static QString outputName(const QStringList& outputs);

 private:
  struct Inputs;
  QString modelRootPath() const;
  QCoro::Task<void> downloadAndLoad();
  QCoro::Task<void> installAndLoad();
  QCoro::Task<void> loadInstalled();
  InferenceExecutionPlan loadPlan() const;
  QCoro::Task<std::shared_ptr<NativeInferenceSession>> tryLoadNative();
  QCoro::Task<void> loadCpuModel();
  QCoro::Task<void> fallbackToCpu();
  QCoro::Task<std::optional<std::vector<float>>> embedSingle(QString text, InferencePriority priority);
  QCoro::Task<std::vector<float>> embedSingleNative(QString text, InferencePriority priority);
  QCoro::Task<std::optional<std::vector<float>>> embedSingleCpu(QString text);
  QCoro::Task<std::optional<std::vector<float>>> runInterpreter(const QString& text);

  Services services_;
  std::optional<QString> modelsRootOverride_;
  InferencePlanBackend backend_;
  HistorySemanticStatus status_ = HistorySemanticStatus::unavailable;
  std::optional<QString> lastError_;
  std::shared_ptr<onnxi::OnnxModel> cpuModel_;
  std::shared_ptr<NativeInferenceSession> nativeSession_;
  bool nativeGivenUp_ = false;
  std::optional<QString> modelPath_;
  std::shared_ptr<const HistoryTokenizer> tokenizer_;
  std::optional<ModelLease> lease_;
  std::optional<Completion<bool>> downloadInFlight_;
  QThreadPool pool_;  // the interpreter's runs, one at a time
};

}  // namespace app
