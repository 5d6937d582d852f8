#include "app/features/translation/translation_tool_tab.h"

#include <QWidget>

#include "app/core/ai/catalog/cloud_credential_store.h"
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
  ToolSessionSnapshot exportSession() const override { return {exportTranslationSession(controller_.state())}; }
  void restoreSession(const ToolSessionSnapshot& snapshot) override {
    controller_.restoreSession(decodeTranslationSession(snapshot.moduleState, controller_.state()));
  }
  QCoro::Task<void> acceptTransfer(ToolTransfer transfer) override {
    // Taken at once; its recognition and translation go on after the reply.
    controller_.acceptTransfer(transfer);
    co_return;
  }

 private:
  TranslationController& controller_;
};

}  // namespace

TranslationToolTab::TranslationToolTab(Links links) : links_(std::move(links)), prefs_(links_.preferences) {
  TranslationControllerDependencies d;
  d.gateway = links_.gateway;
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
  if (CloudCredentialStore* credentials = links_.credentials)
    d.professionalOcrReadiness = [this, credentials] { return readProfessionalOcrReadiness(prefs_, *credentials); };
  d.visualTranslation = links_.visualTranslation;
  d.memory = memory_;
  return new TranslationWindowPage(std::move(d), parent);
}

void TranslationToolTab::applyStatusChanged(const TranslationModelStatusUpdate& update) {
  applyTranslationStatusUpdate(*controller_, update);
}

}  // namespace app
