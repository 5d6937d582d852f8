#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/features/ocr/cloud_ocr_consent.h"
#include "app/core/ocr/cloud/cloud_ocr_gateways.h"
#include "app/features/ocr/ocr_gateway.h"
#include "app/features/ocr/ocr_session_snapshot.h"
#include "app/features/ocr/ocr_state.h"
#include "common/cancel_token.h"
#include "common/clock.h"
#include "common/serial_queue.h"

namespace app {

class Prefs;

struct OcrControllerDependencies {
  OcrGatewayApi* gateway = nullptr;  // none outside a tool-group window
  Prefs* prefs = nullptr;            // none: nothing is restored or stored
  CloudOcrGateway* cloud = nullptr;  // none: no cloud models are offered
  TencentProfessionalOcrGateway* professional = nullptr;
  CloudOcrConsent::Ask askCloudConsent;  // none: no image is ever uploaded
  const common::Clock* clock = &common::systemClock();
  std::chrono::milliseconds recognizeLimit{120000};
};

// The OCR tool's one state holder per window engine. Every outcome of asynchronous work is applied
// only while the request it belongs to is still current (stale results are dropped).
class OcrController : public QObject {
  Q_OBJECT
 public:
  explicit OcrController(OcrControllerDependencies dependencies, QObject* parent = nullptr);
  ~OcrController() override;

  const OcrState& state() const { return state_; }
  const std::optional<CloudOcrModelOption>& cloudOption() const { return cloudOption_; }
  std::int64_t requestSerial() const { return requestSerial_; }
  bool hasGateway() const { return d_.gateway != nullptr; }
  OcrGatewayApi* gateway() const { return d_.gateway; }

  // Recognition and inputs.
  QCoro::Task<void> recognize(bool overwriteEdited = false, std::optional<QString> requestIdOverride = std::nullopt);
  QCoro::Task<void> acceptInput(ToolInput input, std::optional<QString> agentRequestId = std::nullopt,
                                std::optional<HistoryToolContext> history = std::nullopt,
                                std::optional<QString> requestId = std::nullopt);
  QCoro::Task<void> acceptCroppedInput(ToolInput crop, QRectF rectOnOriginal);
  QCoro::Task<void> restoreOriginalInput();
  void clearInput();
  void editText(QString text);
  void selectLanguage(QString label);
  void dismissRequestFailure();

  // Model choice and model status.
  static QString migrateModelId(const QString& stored);
  void selectModel(QString selectionId);
  QCoro::Task<void> selectModelAndRecognize(QString selectionId);
  QCoro::Task<void> selectCloudModel(QString providerId, QString cloudModelId, QString label, bool recognizeCurrent = true,
                                     OcrCloudTier tier = OcrCloudTier::intelligent);
  QCoro::Task<std::vector<CloudOcrModelOption>> availableCloudModels();
  QCoro::Task<void> refreshPipelines();
  void applyModelStatusSnapshot(const std::vector<OcrModelStatusEntry>& entries);
  void applyModelStatusBroadcast(const OcrModelStatusEntry& change);
  // Completes once every preference write queued so far has run.
  QCoro::Task<void> preferenceWritesDone();

  // Sessions and transfers (ocr_session_codec has the session map).
  void restoreSession(const OcrSessionSnapshot& session);
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer);
  ToolTransfer toTranslation(const QString& requestId) const;
  ToolTransfer toAiChat() const;
  // The lines of the local recognition shown now; none for any other result.
  std::vector<OcrLine> agentTextLines() const;
  void clearAgentRequestId();

 signals:
  void stateChanged(const OcrState& previous, const OcrState& next);

 private:
  struct RequestContext;
  RequestContext captureContext() const;
  bool isStale(const RequestContext& context) const;
  void setState(OcrState next);
  void update(const OcrState::Changes& changes) { setState(state_.copyWith(changes)); }
  // A new model choice recognises the current picture again, unless the user edited its text.
  OcrState::Changes restartingUnlessEdited(OcrState::Changes changes) const;
  void cancelCloudRequest(const QString& reason);
  // Leaves the request under way behind: its answer, local or cloud, no longer counts.
  void replaceRequest();
  // Closes the request: advances the serial and shows the failure.
  void fail(const QString& message, OcrState::Changes changes = {});

  QCoro::Task<void> recognizeLocal(ToolInput input, RequestContext context, QString pipelineId, QString requestId);
  void applyLocalReply(const OcrRecognizeReply& reply, const ToolInput& input, const QString& pipelineId,
                       const QString& requestId);
  QCoro::Task<void> recognizeCloud(ToolInput input, RequestContext context, OcrCloudTier tier);
  QCoro::Task<void> recognizeProfessional(ToolInput input, RequestContext context);
  // The cloud request's cancel token and its id once the user agreed to upload the image; none
  // (after showing why, unless stale) when not.
  QCoro::Task<std::optional<std::pair<int, common::CancelToken>>> consentedCloudToken(QString providerId, QString label,
                                                                                     RequestContext context);
  std::pair<int, common::CancelToken> newCloudToken();
  void dropCloudToken(int id);

  QCoro::Task<void> restoreStoredModel();
  QCoro::Task<void> restoreStoredCloudSelection();
  void queueWrite(std::function<QCoro::Task<void>()> write);
  void writeModelPreference(const QString& selectionId);
  void writeLocalChoice(const QString& selectionId);
  QCoro::Task<void> writeCloudChoice(CloudOcrModelOption option, OcrCloudTier tier);

  OcrControllerDependencies d_;
  OcrState state_;
  std::int64_t requestSerial_ = 0;
  std::int64_t selectionGeneration_ = 0;
  bool disposed_ = false;
  std::optional<std::pair<int, common::CancelToken>> activeCancelToken_;
  int tokenCounter_ = 0;
  std::optional<CloudOcrModelOption> cloudOption_;
  common::SerialQueue preferenceWrites_;
  CloudOcrConsent consent_;
  std::optional<QString> lastLocalImagePath_;
  std::optional<QString> lastLocalRequestId_;
  std::vector<OcrLine> lastLocalLines_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
