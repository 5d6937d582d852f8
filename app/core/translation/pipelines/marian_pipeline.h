#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

#include "app/core/translation/text/translation_runtime_errors.h"
#include "app/core/translation/pipelines/onnx_session_loading.h"
#include "app/core/translation/pipelines/translation_pipeline.h"
#include "onnx_interpreter/tokenizers/unigram_tokenizer.h"

namespace app {

// Text "翻译已取消".
class MarianCancelledException : public TranslationPipelineCancelled {
 public:
  MarianCancelledException() : TranslationPipelineCancelled("翻译已取消") {}
};

// The pipeline of a direction-specific Marian model ("translation/opus-mt-*"): an encoder, a
// first-step decoder and a decoder that reuses the key/value cache, decoded greedily.
class MarianPipeline : public TranslationPipeline, public std::enable_shared_from_this<MarianPipeline> {
 public:
  struct Options {
    NativeModelLoader loader;
    const common::Clock* clock = &common::systemClock();
  };
  struct Config {
    std::int64_t vocabSize = 65001;
    std::int64_t decoderStartId = 65000;
    std::int64_t endId = 0;
    std::int64_t padId = 65000;
  };

  static constexpr int kLayers = 6;
  static constexpr std::int64_t kMaxSourceIds = 512;
  static constexpr int kMaxSteps = 256;

  // "config.json": a missing file gives the defaults; a file that is not a JSON object, or a value
  // that is not a number, fails with ModelContractMismatchFailure saying which.
  static Config readConfig(const QString& folder);
  // A failing file or session load leaves no session loaded.
  static QCoro::Task<std::shared_ptr<MarianPipeline>> load(QString folder, InferencePriority priority, Options options);

  QCoro::Task<TranslationGenerationResult> translate(TranslationGenerationRequest request) override;
  QCoro::Task<void> cancel(QString requestId) override;
  QCoro::Task<void> dispose() override;
  std::optional<TranslationExecutionReport> executionReport() const override;
  TranslationPipelineKind kind() const override { return TranslationPipelineKind::marian; }

  const Config& config() const { return config_; }
  bool lastRunReachedTokenLimit() const { return reachedTokenLimit_; }

 private:
  struct Sessions {
    std::shared_ptr<NativeInferenceSession> encoder;
    std::shared_ptr<NativeInferenceSession> decoder;
    std::shared_ptr<NativeInferenceSession> decoderWithPast;
  };
  MarianPipeline(Options options, Config config, onnxi::UnigramTokenizer source, onnxi::UnigramTokenizer target,
                 Sessions sessions);

  QCoro::Task<QString> generate(const TranslationGenerationRequest& request);
  QCoro::Task<std::map<QString, NativeTensor>> runSession(std::shared_ptr<NativeInferenceSession> session,
                                                          std::vector<NativeTensorInput> inputs, QStringList outputs,
                                                          const TranslationGenerationRequest& request);
  std::int64_t argmaxLast(const NativeTensor& logits) const;
  QString decode(const std::vector<qint64>& ids) const;
  void throwIfCancelled(const QString& requestId) const;

  Options options_;
  Config config_;
  onnxi::UnigramTokenizer sourceTokenizer_;
  onnxi::UnigramTokenizer targetTokenizer_;
  Sessions sessions_;
  QSet<QString> cancelled_;
  QHash<QString, std::shared_ptr<NativeInferenceSession>> running_;
  bool disposed_ = false;
  qint64 generatedTokens_ = 0;
  bool reachedTokenLimit_ = false;
};

}  // namespace app
