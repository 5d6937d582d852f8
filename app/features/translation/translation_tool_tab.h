#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/history/history_save_message.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/translation/translation_gateway.h"
#include "app/shared/tool_session/tool_session.h"
#include "platform/plugins/file_selector/file_selector.h"

class QWidget;

namespace app {

class AiAgentVisualTranslationHub;
class CloudCredentialStore;
class OcrController;
class TranslationController;
struct TranslationPageMemory;

// The translation tool of one tool-group window engine: the controller over the window's gateway
// and the tab's session; it makes the tab's page.
class TranslationToolTab {
 public:
  struct Links {
    TranslationGateway* gateway = nullptr;  // the window's one gateway, which its agent shares
    MainWindowMessageSender send;           // an enveloped call to the main window
    Prefs::StoreSource preferences;     // this engine's preference store
    AiAgentVisualTranslationHub* visualTranslation = nullptr;
    // The engine's file dialog; the files picked in it are accepted when a message names them.
    std::function<QCoro::Task<QStringList>(platform::FileDialogRequest)> chooseFiles;
    CloudCredentialStore* credentials = nullptr;  // the gateway's cloud keys; none: no professional OCR
    OcrController* ocr = nullptr;                 // the window's OCR tool, for the picker's "识别" cards
  };

  explicit TranslationToolTab(Links links);
  ~TranslationToolTab();

  TranslationController& controller() { return *controller_; }
  // The session the group window keeps for the translation kind.
  std::unique_ptr<ToolSession> makeSession();
  QWidget* makePage(QWidget* parent);
  // A "translation.statusChanged" from the main window.
  void applyStatusChanged(const TranslationModelStatusUpdate& update);

 private:
  Links links_;
  Prefs prefs_;
  std::unique_ptr<TranslationController> controller_;
  std::shared_ptr<TranslationPageMemory> memory_;  // shared by the pages the group window builds
};

}  // namespace app
