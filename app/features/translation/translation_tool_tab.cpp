#include "app/features/translation/translation_tool_tab.h"

#include <QWidget>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/foundation/storage/secure_secret_store.h"
#include "app/features/ocr/ocr_tool_tab.h"
#include "app/features/ocr/professional_ocr_readiness.h"
#include "app/features/translation/translation_controller.h"
#include "app/features/translation/translation_session_codec.h"
#include "app/features/translation/translation_status_update.h"
#include "app/features/translation/translation_window_page.h"

namespace app {

using common::Json;

namespace {

// The translation kind's session: the controller's session map; busy while it reads or translates.
class TranslationToolSession : public ToolSession {
 public:
  explicit TranslationToolSession(TranslationController& controller) : controller_(controller) {}
  bool canTransfer() const override {
    const TranslationStatus status = controller_.state().status;
    return ToolSession::canTransfer() && status != TranslationStatus::translating &&
           status != TranslationStatus::extractingText && status != TranslationStatus::escalating;
  }
  Json exportSession() const override { return exportTranslationSession(controller_.state()); }
  void restoreSession(const Json& snapshot) override {
    controller_.restoreSession(decodeTranslationSession(snapshot, controller_.state()));
  }
  QCoro::Task<std::optional<Json>> acceptTransfer(ToolTransfer transfer) override {
    // Taken at once; its recognition and translation go on after the reply.
    controller_.acceptTransfer(transfer);
    co_return std::nullopt;
  }

 private:
  TranslationController& controller_;
};

}  // namespace

TranslationToolTab::TranslationToolTab(Links links) : links_(std::move(links)), prefs_(links_.preferences) {
  if (links_.secrets) {
    secrets_ = std::make_unique<SecureSecretStore>(*links_.secrets);
    credentials_ = std::make_unique<CloudCredentialStore>(*secrets_);
  }
  gateway_ = std::make_unique<TranslationGateway>(links_.callMain, credentials_.get());
  TranslationControllerDependencies d;
  d.gateway = gateway_.get();
  d.prefs = &prefs_;
  controller_ = std::make_unique<TranslationController>(std::move(d));
  memory_ = std::make_shared<TranslationPageMemory>(links_.send, common::systemClock());
}

TranslationToolTab::~TranslationToolTab() = default;

std::unique_ptr<ToolSession> TranslationToolTab::makeSession() {
  return std::make_unique<TranslationToolSession>(*controller_);
}

QWidget* TranslationToolTab::makePage(QWidget* parent) {
  TranslationWindowPageDependencies d;
  d.controller = controller_.get();
  d.ocr = links_.ocr;
  d.send = links_.send;
  d.pickImage = [choose = links_.chooseFiles] { return pickToolImage(choose); };
  if (credentials_)
    d.professionalOcrReadiness = [this] { return readProfessionalOcrReadiness(prefs_, *credentials_); };
  d.visualTranslation = links_.visualTranslation;
  d.memory = memory_;
  return new TranslationWindowPage(std::move(d), parent);
}

void TranslationToolTab::applyStatusChanged(const TranslationModelStatusUpdate& update) {
  applyTranslationStatusUpdate(*controller_, update);
}

}  // namespace app
