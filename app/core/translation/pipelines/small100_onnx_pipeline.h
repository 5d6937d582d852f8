#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "app/core/inference/completion.h"
#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/pipelines/onnx_session_loading.h"
#include "app/core/translation/pipelines/small100_tokenizer.h"
#include "app/core/translation/pipelines/translation_pipeline.h"

namespace app {

// Text "cancelled".
class Small100TranslationCancelled : public TranslationPipelineCancelled {
 public:
  Small100TranslationCancelled() : TranslationPipelineCancelled("cancelled") {}
};

// The pipeline of SMaLL-100: greedy decoding of a monolithic model, or of an encoder and a merged
// decoder whose key/value cache stays in the worker or, where the sessions cannot keep it, here.
// One translation runs at a time, in call order.
class Small100OnnxPipeline : public TranslationPipeline, public std::enable_shared_from_this<Small100OnnxPipeline> {
 public:
  struct Options {
    NativeModelLoader loader;
    const common::Clock* clock = &common::systemClock();
    // Off: the split layout keeps its cache here even when the worker could (for comparisons).
    bool useWorkerDecodeState = true;
  };

  static constexpr qint64 kEndOfSequence = 2;
  static constexpr qint64 kPadding = 1;
  static constexpr std::size_t kVocabulary = 128112;
  static constexpr qint64 kMaxSourceIds = 1022;
  static constexpr int kMaxNewTokens = 512;
  static constexpr int kDecoderLayers = 3;

  // Fails with ModelContractMismatchFailure for a package that does not hold the contract's files
  // and names, or with the error of a failed session load; no session stays loaded then.
  static QCoro::Task<std::shared_ptr<Small100OnnxPipeline>> load(QString modelDirectory, InferencePriority priority,
                                                                 Options options);

  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override;
  QCoro::Task<void> cancel(QString requestId) override;
  QCoro::Task<void> dispose() override;
  std::optional<TranslationExecutionReport> executionReport() const override;
  TranslationPipelineKind kind() const override { return TranslationPipelineKind::small100Onnx; }

  enum class DecodePath { monolithic, workerResident, application };
  // The path the next translation takes.
  DecodePath decodePath() const;

 private:
  struct Sessions {
    std::shared_ptr<NativeInferenceSession> encoder;
    std::shared_ptr<NativeInferenceSession> decoder;
    std::shared_ptr<NativeInferenceSession> monolithic;
  };
  struct Decoded {
    std::vector<qint64> ids;
    bool reachedTokenLimit = false;
  };
  using NextToken = std::function<QCoro::Task<qint64>(qint64 currentToken)>;

  Small100OnnxPipeline(Options options, Small100Tokenizer tokenizer, QHash<QString, qint64> languageTokens,
                       Sessions sessions);

  QCoro::Task<TranslationGenerationResult> runExclusive(TranslationGenerationRequest request);
  QCoro::Task<TranslationGenerationResult> translateNow(const TranslationGenerationRequest& request);
  QCoro::Task<Decoded> translateMonolithic(const TranslationGenerationRequest& request,
                                           const std::vector<qint64>& source);
  QCoro::Task<Decoded> translateWorkerResident(const TranslationGenerationRequest& request,
                                               const std::vector<qint64>& source);
  QCoro::Task<Decoded> translateInApplication(const TranslationGenerationRequest& request,
                                              const std::vector<qint64>& source);
  QCoro::Task<Decoded> decodeLoop(const TranslationGenerationRequest& request, const NextToken& next);
  QCoro::Task<std::map<QString, NativeTensor>> runSession(std::shared_ptr<NativeInferenceSession> session,
                                                          std::vector<NativeTensorInput> inputs, QStringList outputs,
                                                          const TranslationGenerationRequest& request);
  std::vector<qint64> sourceIds(const TranslationGenerationRequest& request) const;
  qint64 languageToken(const QString& code) const;
  bool isCancelled(const QString& requestId) const;
  void throwIfCancelled(const QString& requestId) const;

  Options options_;
  Small100Tokenizer tokenizer_;
  QHash<QString, qint64> languageTokens_;
  Sessions sessions_;
  QSet<QString> cancelled_;
  QSet<QString> accepted_;
  QHash<QString, std::shared_ptr<NativeInferenceSession>> running_;
  Completion<bool> tail_;
  bool disposing_ = false;
  bool disposed_ = false;
};

// The greedy choice over the last vocabulary-sized row: never the padding id, never a NaN; the
// first of equal values wins. Too few values: ModelContractMismatchFailure; a row with no number at
// all: GenerationFailedFailure (the model produced no scores).
qint64 small100ArgmaxLast(const std::vector<float>& logits);

// The last 6 ids are equal, or the last 3p ids repeat a pattern of p = 2, 3 or 4 ids.
bool small100Degenerate(const std::vector<qint64>& ids);

}  // namespace app
