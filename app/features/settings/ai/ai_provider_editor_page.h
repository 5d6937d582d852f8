#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/ai/catalog/cloud_provider_preset.h"
#include "app/core/ai/settings/ai_connection_tester.h"
#include "app/core/ai/settings/ai_provider.h"
#include "app/features/settings/ai/ai_settings_services.h"

class QVBoxLayout;

namespace app {

class AiFeedbackStrip;
class AiModelSection;
class AiTextInput;
class AppSwitch;
class SettingsActionButton;
class SettingsPageShell;
class SettingsPageSelect;
struct AiSettingsState;

// Asks before a provider may upload images or text; true only for "同意并启用".
QFuture<std::optional<bool>> showCloudPrivacyDialog(QWidget* context);

// Edits one provider as a draft: preset (when creating), connection, credentials, models with
// discovery, a connection test, the enable switch and the save. Nothing is stored before "保存配置",
// except the enable switch of an existing provider.
class AiProviderEditorPage : public QWidget {
  Q_OBJECT

 public:
  AiProviderEditorPage(AiProvider provider, bool creating, AiSettingsServices services, QWidget* parent = nullptr);
  ~AiProviderEditorPage() override;

  const AiProvider& draft() const { return draft_; }
  const std::optional<AiTestResult>& testResult() const { return testResult_; }
  const QString& localFeedback() const { return feedback_; }
  bool isTesting() const { return testing_; }
  bool isDiscovering() const { return discovering_; }
  // The texts of the message strips, in order.
  QStringList feedbackStrips() const;
  SettingsPageShell* shell() const { return shell_; }
  AppSwitch* headerSwitch() const { return headerSwitch_; }
  SettingsPageSelect* presetSelect() const { return presetSelect_; }
  AiTextInput* nameInput() const { return name_; }
  AiTextInput* urlInput() const { return url_; }  // nullptr for the professional OCR preset
  AiTextInput* timeoutInput() const { return timeout_; }
  AiTextInput* credentialInput(const QString& fieldId) const;
  AiModelSection* modelSection() const { return models_; }
  SettingsActionButton* testButton() const { return testButton_; }
  // The connection test's result, shown in the action bar beside the button that asked.
  AiFeedbackStrip* testResultStrip() const { return testResultStrip_; }
  SettingsActionButton* saveButton() const { return saveButton_; }
  QWidget* officialSection() const { return official_; }

  void selectPreset(const QString& presetId);
  QCoro::Task<void> save();
  QCoro::Task<void> testDraft();
  QCoro::Task<void> discoverModels();
  QCoro::Task<void> showModelDialog(std::optional<AiModel> model = std::nullopt);
  QCoro::Task<void> removeModel(AiModel model);
  void toggleModel(const AiModel& model);
  QCoro::Task<void> toggleProvider(bool value);

 signals:
  // The page is done: by its back action or after a successful save.
  void closed();

 private:
  const CloudProviderPreset& preset() const;
  QString credentialValue(const QString& fieldId) const;
  QString credentialHint(const CloudCredentialField& field) const;
  std::optional<QString> validateCredentials(bool forTest) const;
  QCoro::Task<void> loadExistingCredentials();
  void resetCredentials();
  void updateDraft(AiProvider draft);
  void setFeedback(const QString& message);
  void rebuildForm();
  void refresh();
  void close();

  AiProvider draft_;
  bool creating_;
  AiSettingsServices services_;
  std::map<QString, QString> credentialTexts_;
  std::map<QString, bool> revealed_;
  std::map<QString, QString> storedCredentials_;
  std::map<QString, AiTextInput*> credentialInputs_;
  std::optional<AiTestResult> testResult_;
  QString feedback_;
  bool testing_ = false;
  bool discovering_ = false;
  bool closed_ = false;

  SettingsPageShell* shell_;
  AppSwitch* headerSwitch_;
  QVBoxLayout* formColumn_;
  SettingsPageSelect* presetSelect_ = nullptr;
  AiTextInput* name_ = nullptr;
  AiTextInput* url_ = nullptr;
  AiTextInput* timeout_ = nullptr;
  QWidget* modelsBox_ = nullptr;
  AiModelSection* models_ = nullptr;
  QWidget* official_ = nullptr;
  QVBoxLayout* feedbackColumn_ = nullptr;
  SettingsActionButton* testButton_;
  AiFeedbackStrip* testResultStrip_ = nullptr;
  QVBoxLayout* testResultColumn_ = nullptr;
  SettingsActionButton* saveButton_;
};

}  // namespace app
