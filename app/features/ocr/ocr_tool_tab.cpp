#include "app/features/ocr/ocr_tool_tab.h"

#include <QFuture>
#include <QWidget>

#include <qcoro/qcorofuture.h>

#include "app/core/ai/catalog/ai_provider_catalog_repository.h"
#include "app/core/ai/gateway/ai_chat_gateway.h"
#include "app/core/ocr/cloud/ai_chat_gateway_cloud_ocr_adapter.h"
#include "app/core/ocr/cloud/cloud_ocr_backend.h"
#include "app/core/ocr/cloud/tencent_cloud_ocr_gateway.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/ocr/ocr_agent_result_bridge.h"
#include "app/features/ocr/ocr_controller.h"
#include "app/features/ocr/ocr_session_codec.h"
#include "app/features/ocr/ocr_window_page.h"
#include "app/features/ocr/professional_ocr_readiness.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "common/log.h"
#include "platform/plugins/file_selector/file_selector.h"

namespace app {

using common::Json;

namespace {

// The OCR kind's session: the controller's session map; busy while it recognises.
class OcrToolSession : public ToolSession {
 public:
  explicit OcrToolSession(OcrController& controller) : controller_(controller) {}
  bool canTransfer() const override {
    return ToolSession::canTransfer() && controller_.state().status != OcrStatus::recognizing;
  }
  ToolSessionSnapshot exportSession() const override { return {exportOcrSession(controller_)}; }
  void restoreSession(const ToolSessionSnapshot& snapshot) override { restoreOcrSession(controller_, snapshot.moduleState); }
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer) override {
    // The transfer is taken at once; its recognition goes on after the reply.
    started(controller_.acceptTransfer(std::move(transfer)));
    co_return;
  }

 private:
  static void started(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
      try {
        co_await std::move(t);
      } catch (const std::exception& e) {
        common::debugLog("ocr", QStringLiteral("transfer failed: ") + QString::fromUtf8(e.what()));
      }
    }(std::move(task));
  }

  OcrController& controller_;
};

QCoro::Task<bool> askConsent(std::function<QWidget*()> host, QString label) {
  QWidget* context = host ? host() : nullptr;
  if (!context) co_return false;
  const QString message = QStringLiteral("云端 OCR 会把当前图片上传到「%1」识别，可能产生费用。确认后本机会记住你的选择。").arg(label);
  QFuture<bool> asking = showAppConfirmDialog(context, QStringLiteral("确认上传"), message, QStringLiteral("上传图片到云端？"));
  const bool agreed = co_await asking;
  co_return agreed;
}

}  // namespace

QCoro::Task<std::optional<QString>> pickToolImage(
    std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles) {
  if (!chooseFiles) co_return std::nullopt;
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::OpenFile;
  request.filters = {{QStringLiteral("图片"), {"png", "jpg", "jpeg", "webp", "bmp"}}};
  const QStringList chosen = co_await chooseFiles(std::move(request));
  if (chosen.isEmpty()) co_return std::nullopt;
  co_return chosen.front();
}

OcrToolTab::OcrToolTab(Links links) : links_(std::move(links)), prefs_(links_.preferences) {
  gateway_ = std::make_unique<OcrGateway>(links_.callMain);
  OcrControllerDependencies d;
  if (links_.secrets) {
    secrets_ = std::make_unique<SecureSecretStore>(*links_.secrets);
    providers_ = std::make_unique<AiProviderCatalogRepository>(prefs_, *secrets_);
    aiGateway_ = std::make_unique<ai::AiChatGateway>(*providers_);
    visionSender_ = std::make_unique<AiChatGatewayCloudOcrAdapter>(*aiGateway_);
    cloudOcr_ = std::make_unique<CloudOcrBackend>(*providers_, *visionSender_);
    d.cloud = cloudOcr_.get();
    tencentCloud_ = std::make_unique<TencentCloudApiClient>(*secrets_);
    professional_ = std::make_unique<TencentCloudOcrGateway>(*tencentCloud_);
    d.professional = professional_.get();
  }
  d.gateway = gateway_.get();
  d.prefs = &prefs_;
  d.askCloudConsent = [host = links_.dialogHost](QString, QString label) { return askConsent(host, std::move(label)); };
  controller_ = std::make_unique<OcrController>(std::move(d));
  if (links_.visualOcr) bridge_ = std::make_unique<OcrAgentResultBridge>(*controller_, *links_.visualOcr);
}

OcrToolTab::~OcrToolTab() = default;

std::unique_ptr<ToolSession> OcrToolTab::makeSession() { return std::make_unique<OcrToolSession>(*controller_); }

QWidget* OcrToolTab::makePage(QWidget* parent) {
  OcrWindowPageDependencies d;
  d.controller = controller_.get();
  d.send = links_.send;
  d.pickImage = [choose = links_.chooseFiles] { return pickToolImage(choose); };
  if (providers_)
    d.professionalOcrReadiness = [this] { return readProfessionalOcrReadiness(prefs_, providers_->credentials()); };
  return new OcrWindowPage(std::move(d), parent);
}

void OcrToolTab::applyStatusChanged(const OcrModelStatusUpdate& update) {
  if (update.models)
    controller_->applyModelStatusSnapshot(*update.models);
  else
    controller_->applyModelStatusBroadcast(update.change);
}

}  // namespace app
