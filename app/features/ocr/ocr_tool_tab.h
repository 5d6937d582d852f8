#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_save_message.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/ocr/ocr_gateway.h"
#include "app/shared/tool_session/tool_session.h"
#include "platform/plugins/file_selector/file_selector.h"

class QWidget;

namespace platform {
class SecureStorage;
}

namespace app {

class AiAgentVisualOcrHub;
class AiChatGatewayCloudOcrAdapter;
class AiProviderCatalogRepository;
class CloudOcrBackend;
class OcrAgentResultBridge;
class OcrController;
class SecureSecretStore;
class TencentCloudApiClient;
class TencentCloudOcrGateway;
namespace ai {
class AiChatGateway;
}

// The engine's dialog for one image of a tool tab ("图片": png, jpg, jpeg, webp, bmp); none when cancelled.
QCoro::Task<std::optional<QString>> pickToolImage(
    std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles);

// The OCR tool of one tool-group window engine: its gateway to the main window, the controller,
// the agent result bridge and the tab's session; it makes the tab's page.
class OcrToolTab {
 public:
  struct Links {
    OcrGateway::Call callMain;       // an enveloped call to the main window
    MainWindowMessageSender send;    // the same, enveloped here
    Prefs::StoreSource preferences;  // this engine's preference store
    AiAgentVisualOcrHub* visualOcr = nullptr;
    // The engine's file dialog; the files picked in it are accepted when a message names them.
    std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles;
    platform::SecureStorage* secrets = nullptr;  // this engine's secure store; none: no cloud credentials
    // The widget over which questions (cloud consent) are asked.
    std::function<QWidget*()> dialogHost;
  };

  explicit OcrToolTab(Links links);
  ~OcrToolTab();

  OcrController& controller() { return *controller_; }
  // The session the group window keeps for the OCR kind.
  std::unique_ptr<ToolSession> makeSession();
  QWidget* makePage(QWidget* parent);
  // An "ocr.statusChanged" from the main window.
  void applyStatusChanged(const OcrModelStatusUpdate& update);

 private:
  Links links_;
  Prefs prefs_;
  std::unique_ptr<SecureSecretStore> secrets_;
  // Cloud OCR: the configured providers, their keys and the AI gateway that sends to them.
  std::unique_ptr<AiProviderCatalogRepository> providers_;
  std::unique_ptr<ai::AiChatGateway> aiGateway_;
  std::unique_ptr<AiChatGatewayCloudOcrAdapter> visionSender_;
  std::unique_ptr<CloudOcrBackend> cloudOcr_;
  std::unique_ptr<TencentCloudApiClient> tencentCloud_;
  std::unique_ptr<TencentCloudOcrGateway> professional_;
  std::unique_ptr<OcrGateway> gateway_;
  std::unique_ptr<OcrController> controller_;
  std::unique_ptr<OcrAgentResultBridge> bridge_;
};

}  // namespace app
