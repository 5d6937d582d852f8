#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/inference/completion.h"
#include "app/core/inference/inference_execution_plan.h"
#include "app/core/foundation/values/tool_input.h"
#include "app/core/translation/text/layered_language_identifier.h"
#include "app/core/translation/text/text_language_statistics.h"
#include "app/core/translation/text/translation_trigger.h"
#include "app/core/translation/planning/translation_throughput.h"
#include "app/features/translation/translation_gateway.h"
#include "app/core/translation/messages/translation_reply.h"
#include "app/features/translation/translation_state.h"
#include "common/clock.h"

namespace app {

class Prefs;
struct TranslationSegment;

struct TranslationControllerDependencies {
  TranslationGatewayApi* gateway = nullptr;  // none outside a tool-group window
  Prefs* prefs = nullptr;                    // none: no choice is restored or stored
  const common::Clock* clock = &common::systemClock();
  std::chrono::milliseconds ocrLimit{120000};
  std::chrono::milliseconds sourceEditDebounce{350};
};

// The translation tool's one state holder per window engine. Every operation that supersedes a
// translation raises the translation generation first; a workflow that finds it moved after an
// await writes nothing more.
class TranslationController : public QObject {
  Q_OBJECT
 public:
  explicit TranslationController(TranslationControllerDependencies dependencies, QObject* parent = nullptr);
  ~TranslationController() override;

  const TranslationState& state() const { return state_; }
  TranslationGatewayApi* gateway() const { return d_.gateway; }
  // Completes once the stored choices are restored and the first status refresh has ended.
  QCoro::Task<void> initialized() const;

  // The translate workflow.
  QCoro::Task<void> translate(TranslationTrigger trigger = TranslationTrigger::manualRetry);
  void dismissRequestFailure();
  const std::optional<QString>& parentRequestId() const { return parentRequestId_; }
  const std::optional<QString>& lastWorkflowRequestId() const { return lastWorkflowRequestId_; }
  const std::optional<TranslationTiming>& lastTranslationTiming() const { return lastTranslationTiming_; }

  // Model choice, profile and languages.
  QCoro::Task<void> selectModel(QString modelId);
  QCoro::Task<void> selectCloudModel(QString providerId, QString modelId, std::optional<QString> modelName,
                                     TranslationMode mode = TranslationMode::cloudSmart);
  QCoro::Task<void> setProfile(TranslationQualityProfile profile);
  QCoro::Task<void> setSourceLanguage(QString label);
  QCoro::Task<void> setTargetLanguage(QString label);
  QCoro::Task<void> swapLanguages();

  // Inputs, transfers and sessions.
  void acceptTransfer(const ToolTransfer& transfer);
  QCoro::Task<void> acceptInput(ToolInput input, std::optional<QString> parentRequestId = std::nullopt,
                                std::optional<QString> requestId = std::nullopt,
                                std::optional<QString> agentRequestId = std::nullopt);
  QCoro::Task<void> acceptCroppedInput(ToolInput input, QRectF rectOnOriginal);
  QCoro::Task<void> restoreOriginalInput();
  const TranslationState& editSource(QString text);
  const TranslationState& editTranslation(QString text);
  const TranslationState& restoreMachineTranslation();
  void clearInput();
  void clearAgentRequestId();
  // A state decoded from a session map (translation_session_codec); the running request stops.
  void restoreSession(TranslationState restored);
  ToolTransfer toAiChat() const;

  // Model status.
  QCoro::Task<void> refreshStatus();
  void applyModelStatusSnapshot(const std::vector<TranslationModelStatusEntry>& entries);
  void applyModelStatusBroadcast(const TranslationModelStatusEntry& entry);
  void markModelDownloadRequested(const QString& modelId);
  void markModelDownloadFailed(const QString& modelId, const QString& message);

 signals:
  void stateChanged(const TranslationState& previous, const TranslationState& next);

 private:
  using Stale = std::function<bool()>;
  // The inputs every segment request of one local translation shares.
  struct SegmentRoute {
    QString attemptPrefix;
    std::optional<qint64> deadlineAtMs;
    QString modelId;
    QString strategy;
    TranslationQualityProfile profile = TranslationQualityProfile::regular;
    QString requestId;
    int segmentCount = 0;
    int segmentIndex = 0;
    QString source;
    QString target;
    TranslationTrigger trigger = TranslationTrigger::initial;
    QString workloadClass;
    Stale stale;
  };
  struct LanguageSelection {
    std::optional<QString> sourceCode;
    std::optional<QString> targetCode;
    QString sourceLabel;
    QString targetLabel;
  };

  void setState(TranslationState next);
  void update(const TranslationState::Changes& changes) { setState(state_.copyWith(changes)); }
  bool alive() const { return *alive_; }
  Stale staleTest(int generation) const;
  void supersede();  // stops the debounce and raises the translation generation
  QCoro::Task<void> cancelActiveTranslation();
  SharedTranslationCapabilities currentCapabilities() const;
  void fail(const QString& message);
  void markWorkflowFinished(const QString& workflowId, const TranslationReply& reply);
  static void detach(QCoro::Task<void> task);

  // The translate workflow's parts.
  QCoro::Task<bool> waitForModelReady(QCoro::Task<TranslationReply>& prewarm, Stale stale, QString workflowId,
                                      std::optional<InferencePlanBackend>& backend);
  QCoro::Task<TranslationReply> recognizeImage(ToolInput input, QString workflowId, int generation);
  void applyLocalReply(const TranslationReply& reply, std::int64_t revision);
  void applyLocalFailure(const TranslationReply& reply);

  // Adaptive segmented translation and its retries.
  QCoro::Task<TranslationReply> translateWithAdaptivePlan(QString attemptId, std::vector<TranslationOcrBlock> blocks,
                                                          std::optional<InferencePlanBackend> backend, QString requestId,
                                                          QString source, QString sourceText, Stale stale, QString target,
                                                          TranslationTrigger trigger);
  QCoro::Task<TranslationReply> sendPiece(const SegmentRoute& route, QString attemptId, std::optional<qint64> deadline,
                                          QString text, TranslationContext context);
  QCoro::Task<std::optional<TranslationReply>> retryTruncatedSegment(SegmentRoute route, TranslationSegment segment,
                                                                     TranslationContext context);
  QCoro::Task<std::optional<QString>> translateRetryPiece(const SegmentRoute& route, TranslationSegment piece,
                                                          QString label, int depth, TranslationContext& context,
                                                          std::optional<TranslationReply>& lastReply);
  QCoro::Task<std::optional<TranslationReply>> retryOversizedSourceSegment(SegmentRoute route, TranslationSegment segment,
                                                                           TranslationContext context, int depth = 0);
  void rememberThroughput(const TranslationReply& reply);

  // Mixed languages.
  QCoro::Task<TranslationReply> translateMixedLanguageText(QString attemptId, std::optional<InferencePlanBackend> backend,
                                                           QString requestId, std::vector<TextLanguageRun> runs,
                                                           QString sourceText, Stale stale, QString target,
                                                           TranslationTrigger trigger);
  QString targetLanguageForMixedText(const std::optional<QString>& code) const;

  // The cloud path.
  QCoro::Task<void> translateCloud(QString workflowId, int generation, QString sourceText, std::int64_t revision);

  // Choices and preferences.
  QCoro::Task<void> restorePreferences();
  void persistSelectedModel(TranslationQualityProfile profile, const QString& modelId);
  QCoro::Task<void> finishModelSelection(int ticket);
  LanguageSelection reconcileLanguages(const TranslationModelCapabilities& capabilities,
                                       const std::optional<QString>& sourceCode,
                                       const std::optional<QString>& targetCode) const;
  QCoro::Task<void> persistCloudSelection(TranslationMode mode, QString providerId, QString modelId, QString modelName);
  void clearCloudSelectionPreference();
  QCoro::Task<void> changeLanguages(std::optional<QString> sourceLanguage, std::optional<QString> targetLanguage);
  QCoro::Task<void> rememberExplicitTarget(QString label);
  std::optional<QString> targetCodeFor(const QString& label) const;
  QCoro::Task<std::optional<QString>> readRememberedTarget();
  void writePreference(QString key, std::optional<QString> value);

  // Inputs.
  struct AgentTransferOptions {
    std::optional<QString> modelId;
    std::optional<QString> profile;
    QString source;
    QString target;
  };
  void applyAgentTransferOptions(const AgentTransferOptions& options);

  // Status snapshots.
  QCoro::Task<void> runStatusRefresh();
  QCoro::Task<void> applyStatusSnapshot(std::vector<TranslationModelStatusEntry> models,
                                        std::vector<TranslationPairStatus> pairs,
                                        std::vector<TranslationProfileStatus> profiles, int selectionGeneration,
                                        QString profileName, int refreshGeneration);
  void mergeModelStatus(std::map<QString, TranslationModelState>& states, const TranslationModelStatusEntry& entry) const;

  TranslationControllerDependencies d_;
  TranslationState state_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Completion<bool> initialized_;
  QTimer sourceEditDebounce_;
  int translationGeneration_ = 0;
  bool pendingSourceEdit_ = false;
  std::optional<QString> parentRequestId_;
  std::optional<QString> nextRequestId_;
  std::optional<QString> lastWorkflowRequestId_;
  std::optional<TranslationTiming> lastTranslationTiming_;
  int statusRefreshGeneration_ = 0;
  int selectionGeneration_ = 0;
  bool statusRefreshRequested_ = false;
  std::optional<Completion<bool>> statusRefresh_;
  bool cloudConsentGiven_ = false;
  int modelSelectionGeneration_ = 0;
  TranslationThroughputMemory throughput_;
  LayeredLanguageIdentifier identifier_;
};

}  // namespace app
