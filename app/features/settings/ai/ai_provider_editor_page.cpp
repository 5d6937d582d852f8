#include "app/features/settings/ai/ai_provider_editor_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/ai/catalog/cloud_credential_store.h"
#include "app/core/ai/catalog/cloud_model_catalog.h"
#include "app/core/ai/catalog/cloud_provider_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog.h"
#include "app/core/ai/catalog/configured_ai_catalog_codec.h"
#include "app/core/ai/settings/ai_provider_drafts.h"
#include "app/core/ai/settings/ai_settings_controller.h"
#include "app/features/settings/ai/ai_editor_controls.h"
#include "app/features/settings/ai/ai_model_dialog.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/app_visibility_toggle.h"
#include "app/shared/widgets/back_bar.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/settings_page_shell.h"
#include "app/shared/widgets/settings_status_badge.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "common/log.h"

namespace app {
namespace {

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

QList<SettingsPageSelectEntry> presetEntries() {
  QList<SettingsPageSelectEntry> entries{{QStringLiteral("custom-ai"), QStringLiteral("自定义 AI 供应商"), true, {}}};
  const auto group = [&entries](const char* value, const char* label, const std::vector<CloudProviderPreset>& presets) {
    entries.append({QString::fromUtf8(value), QString::fromUtf8(label), false, {}});
    for (const CloudProviderPreset& p : presets) entries.append({p.presetId, p.displayName, true, {}});
  };
  group("__provider-market-domestic__", "国内厂商", CloudProviderCatalog::domesticPresets());
  group("__provider-market-international__", "国际厂商", CloudProviderCatalog::internationalPresets());
  group("__provider-market-gateway__", "聚合与 Coding 入口", CloudProviderCatalog::gatewayPresets());
  return entries;
}

}  // namespace

QFuture<std::optional<bool>> showCloudPrivacyDialog(QWidget* context) {
  auto* body = new TextBlock(QStringLiteral("OCR 可能上传图片，翻译可能上传文本，云端调用可能产生费用；费用以供应商官方控制台为准。"),
                             appFont(14), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.body); });
  body->setAlignment(Qt::AlignCenter);
  AppDialogParams params;
  params.title = QStringLiteral("启用云端能力前请确认");
  params.width = 440;
  auto* decline = new AppDialogButton(QStringLiteral("暂不启用"), [body] { AppModalRoute::closeWith(body, QVariant(false)); },
                                      AppDialogButtonType::secondary);
  auto* agree = new AppDialogButton(QStringLiteral("同意并启用"), [body] { AppModalRoute::closeWith(body, QVariant(true)); },
                                    AppDialogButtonType::primary);
  return showAppDialog<bool>(context, new AppDialog(params, body, new AppDialogActions({decline, agree})));
}

AiProviderEditorPage::AiProviderEditorPage(AiProvider provider, bool creating, AiSettingsServices services, QWidget* parent)
    : QWidget(parent), draft_(std::move(provider)), creating_(creating), services_(std::move(services)) {
  headerSwitch_ = new AppSwitch(draft_.enabled, [this](bool value) { toggleProvider(value); });
  auto* form = new QWidget;
  formColumn_ = new QVBoxLayout(form);
  formColumn_->setContentsMargins(0, 8, 0, 0);
  formColumn_->setSpacing(0);
  shell_ = new SettingsPageShell(QString(), {form}, [this] { close(); }, headerSwitch_);

  testButton_ = new SettingsActionButton({QStringLiteral("测试连接"), [this] { testDraft(); }, SettingsActionVariant::secondary, {}, 44});
  saveButton_ = new SettingsActionButton({QStringLiteral("保存配置"), [this] { save(); }, SettingsActionVariant::primary, {}, 44});
  auto* bar = new QWidget;
  testResultColumn_ = new QVBoxLayout(bar);
  testResultColumn_->setContentsMargins(16, 8, 16, 16);
  testResultColumn_->setSpacing(8);
  auto* barRow = new QHBoxLayout;
  barRow->setSpacing(12);
  barRow->addWidget(testButton_, 1);
  barRow->addWidget(saveButton_, 1);
  testResultColumn_->addLayout(barRow);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(shell_, 1);
  layout->addWidget(bar);

  resetCredentials();
  rebuildForm();
  if (services_.controller) connect(services_.controller, &AiSettingsController::stateChanged, this, [this] { refresh(); });
  loadExistingCredentials();
}

AiProviderEditorPage::~AiProviderEditorPage() = default;

const CloudProviderPreset& AiProviderEditorPage::preset() const { return CloudProviderCatalog::forId(draft_.presetId); }

AiTextInput* AiProviderEditorPage::credentialInput(const QString& fieldId) const {
  const auto it = credentialInputs_.find(fieldId);
  return it == credentialInputs_.end() ? nullptr : it->second;
}

void AiProviderEditorPage::resetCredentials() {
  credentialTexts_.clear();
  revealed_.clear();
  for (const CloudCredentialField& field : preset().credentialFields) {
    credentialTexts_[field.id] = QString();
    revealed_[field.id] = false;
  }
}

QCoro::Task<void> AiProviderEditorPage::loadExistingCredentials() {
  if (!services_.credentials) co_return;
  QPointer<AiProviderEditorPage> self(this);
  std::map<QString, QString> stored;
  try {
    stored = co_await services_.credentials->readFields(draft_.id, preset().credentialFields);
  } catch (const std::exception& e) {
    // The hints then ask for the credential.
    common::debugLog("ai-settings", QStringLiteral("stored credentials not read: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self || closed_) co_return;
  storedCredentials_ = std::move(stored);
  for (const CloudCredentialField& field : preset().credentialFields)
    if (AiTextInput* input = credentialInput(field.id)) input->setHint(credentialHint(field));
}

QString AiProviderEditorPage::credentialValue(const QString& fieldId) const {
  const auto typed = credentialTexts_.find(fieldId);
  if (typed != credentialTexts_.end() && !typed->second.trimmed().isEmpty()) return typed->second.trimmed();
  const auto stored = storedCredentials_.find(fieldId);
  return stored == storedCredentials_.end() ? QString() : stored->second.trimmed();
}

QString AiProviderEditorPage::credentialHint(const CloudCredentialField& field) const {
  const auto stored = storedCredentials_.find(field.id);
  if ((stored != storedCredentials_.end() && !stored->second.isEmpty()) || draft_.credentialReady)
    return field.label + QStringLiteral(" 已配置，留空表示保留现有凭证");
  return QStringLiteral("请输入") + field.label;
}

std::optional<QString> AiProviderEditorPage::validateCredentials(bool forTest) const {
  return validateProviderCredentials(draft_, preset(), [this](const QString& id) { return credentialValue(id); }, forTest);
}

void AiProviderEditorPage::updateDraft(AiProvider draft) {
  draft_ = std::move(draft);
  refresh();
}

void AiProviderEditorPage::setFeedback(const QString& message) {
  feedback_ = message;
  refresh();
}

void AiProviderEditorPage::rebuildForm() {
  clearLayout(formColumn_);
  credentialInputs_.clear();
  presetSelect_ = nullptr;
  url_ = nullptr;
  const CloudProviderPreset& p = preset();
  if (creating_) {
    presetSelect_ = new SettingsPageSelect(draft_.presetId, presetEntries(), [this](const QString& id) { selectPreset(id); });
    formColumn_->addWidget(aiSection(QStringLiteral("选择供应商"), presetSelect_));
  }

  auto* connection = new QWidget;
  auto* column = new QVBoxLayout(connection);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  name_ = new AiTextInput(draft_.name, QStringLiteral("请输入名称"), false, false, [this](const QString& text) {
    AiProvider next = draft_;
    next.name = text;
    updateDraft(std::move(next));
  });
  column->addWidget(aiLabeledField(QStringLiteral("名称"), name_));
  if (!isProfessionalOcr(draft_)) {
    url_ = new AiTextInput(draft_.baseUrl, QStringLiteral("Base URL，例如 https://api.example.com/v1"), false, false,
                           [this](const QString& text) {
                             AiProvider next = draft_;
                             next.baseUrl = text;
                             updateDraft(std::move(next));
                           });
    column->addWidget(aiLabeledField(QStringLiteral("Base URL"), url_));
    QList<SettingsPageSelectEntry> formats;
    for (AiApiFormat f : kAiApiFormats) formats.append({wireName(f), aiApiFormatLabel(f), true, {}});
    auto* format = new SettingsPageSelect(wireName(draft_.apiFormat), formats, [this](const QString& value) {
      AiProvider next = draft_;
      const common::Json stored = value.toStdString();
      next.apiFormat = parseConfiguredAiApiFormat(&stored);
      updateDraft(std::move(next));
    });
    column->addWidget(aiLabeledField(QStringLiteral("API 格式"), format));
  }
  for (const CloudCredentialField& field : p.credentialFields) {
    const QString id = field.id;
    // Flips only this field's revealed flag.
    auto holder = std::make_shared<QPointer<AiTextInput>>();
    auto* reveal = new AppVisibilityToggle(false, [this, id, holder] {
      if (!*holder) return;
      revealed_[id] = !revealed_[id];
      (*holder)->setObscured(!revealed_[id]);
      if (auto* t = (*holder)->findChild<AppVisibilityToggle*>()) t->setRevealed(revealed_[id]);
    });
    auto* input = new AiTextInput(credentialTexts_[id], credentialHint(field), true, false,
                                  [this, id](const QString& text) { credentialTexts_[id] = text; }, reveal);
    *holder = input;
    input->field()->setObjectName(QStringLiteral("ai-credential-") + id);
    credentialInputs_[id] = input;
    column->addWidget(aiLabeledField(field.label, input));
  }
  timeout_ = new AiTextInput(QString::number(draft_.timeoutSeconds), QStringLiteral("超时时间（秒），例如 60"), false, true,
                             [this](const QString& text) {
                               bool ok = false;
                               const qlonglong value = text.trimmed().toLongLong(&ok);
                               if (!ok) return;
                               AiProvider next = draft_;
                               next.timeoutSeconds = value;
                               updateDraft(std::move(next));
                             });
  column->addWidget(aiLabeledField(QStringLiteral("超时时间（秒）"), timeout_));
  formColumn_->addWidget(aiSection(QStringLiteral("连接参数"), connection));

  modelsBox_ = new QWidget;
  auto* modelsColumn = new QVBoxLayout(modelsBox_);
  modelsColumn->setContentsMargins(0, 0, 0, 0);
  formColumn_->addWidget(modelsBox_);

  official_ = nullptr;
  if (!p.createKeyUrl.isEmpty() || !p.billingUrl.isEmpty() || !p.documentationUrl.isEmpty()) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new TextBlock(QStringLiteral("查看创建 Key、计费与使用说明等官方地址"), appFont(13),
                                 [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); }),
                   1);
    row->addWidget(new SettingsActionButton({QStringLiteral("查看入口"), [this] {
                                               showCloudOfficialLinksDialog(this, [this](const QString& m) { setFeedback(m); },
                                                                            preset(), services_.openUrl);
                                             },
                                             SettingsActionVariant::secondary, {}, 36}));
    official_ = aiSection(QStringLiteral("官方入口"), box);
    formColumn_->addWidget(official_);
  }
  auto* feedback = new QWidget;
  feedbackColumn_ = new QVBoxLayout(feedback);
  feedbackColumn_->setContentsMargins(0, 0, 0, 0);
  feedbackColumn_->setSpacing(8);
  formColumn_->addWidget(feedback);
  refresh();
}

void AiProviderEditorPage::refresh() {
  const QString title = draft_.name.trimmed();
  shell_->backBar()->setTitle(title.isEmpty() ? QStringLiteral("连接配置") : title);
  headerSwitch_->setValue(draft_.enabled);

  clearLayout(modelsBox_->layout());
  models_ = nullptr;
  if (isProfessionalOcr(draft_)) {
    modelsBox_->layout()->addWidget(
        aiSection(QStringLiteral("适用功能"), new SettingsStatusBadge(QStringLiteral("OCR"), SettingsStatusKind::neutral)));
  } else {
    AiModelSectionActions actions;
    actions.toggle = [this](const AiModel& m) { toggleModel(m); };
    actions.edit = [this](const AiModel& m) { showModelDialog(m); };
    actions.remove = [this](const AiModel& m) { removeModel(m); };
    actions.add = [this] { showModelDialog(); };
    if (preset().modelDiscoveryMode == CloudModelDiscoveryMode::remote) actions.refresh = [this] { discoverModels(); };
    models_ = new AiModelSection(draft_.models, std::move(actions), discovering_);
    modelsBox_->layout()->addWidget(aiSection(QStringLiteral("模型列表"), models_));
  }

  clearLayout(feedbackColumn_);
  for (const QString& message : feedbackStrips()) feedbackColumn_->addWidget(new AiFeedbackStrip(message));
  delete testResultStrip_;
  testResultStrip_ = nullptr;
  if (testResult_ && !testResult_->message.isEmpty()) {
    testResultStrip_ = new AiFeedbackStrip(testResult_->message);
    testResultColumn_->insertWidget(0, testResultStrip_);
  }

  SettingsActionButtonParams test = testButton_->params();
  test.label = testing_ ? QStringLiteral("正在测试…") : QStringLiteral("测试连接");
  test.enabled = !testing_;
  testButton_->setParams(std::move(test));
  const bool saving = services_.controller && services_.controller->state().isSaving;
  SettingsActionButtonParams save = saveButton_->params();
  save.label = saving ? QStringLiteral("正在保存…") : QStringLiteral("保存配置");
  save.enabled = !saving;
  saveButton_->setParams(std::move(save));
}

QStringList AiProviderEditorPage::feedbackStrips() const {
  QStringList out;
  if (!feedback_.isEmpty()) out << feedback_;
  if (services_.controller) {
    const AiSettingsState& state = services_.controller->state();
    if (!state.feedback.isEmpty()) out << state.feedback;
  }
  return out;
}

void AiProviderEditorPage::close() {
  if (closed_) return;
  closed_ = true;
  emit closed();
}

void AiProviderEditorPage::selectPreset(const QString& presetId) {
  const CloudProviderPreset* chosen = nullptr;
  if (presetId == CloudProviderCatalog::customPreset().presetId) chosen = &CloudProviderCatalog::customPreset();
  for (const CloudProviderPreset& p : CloudProviderCatalog::presets())
    if (!chosen && p.presetId == presetId) chosen = &p;
  if (!chosen) return;
  AiProvider next = providerFromPreset(*chosen, 0);
  next.id = draft_.id;
  draft_ = std::move(next);
  storedCredentials_.clear();
  resetCredentials();
  rebuildForm();
}

QCoro::Task<void> AiProviderEditorPage::save() {
  if (const std::optional<QString> message = validateCredentials(false)) {
    setFeedback(*message);
    co_return;
  }
  if (!services_.controller) co_return;
  if (!services_.controller->state().readFailure.isEmpty()) {
    setFeedback(QString::fromUtf8(kUnreadableListMessage));
    co_return;
  }
  QPointer<AiProviderEditorPage> self(this);
  const CloudProviderPreset& p = preset();
  bool saved = false;
  try {
    for (const CloudCredentialField& field : p.credentialFields) {
      const QString text = credentialTexts_[field.id].trimmed();
      if (!text.isEmpty() && services_.credentials) co_await services_.credentials->write(draft_.id, field.id, text);
      if (!self) co_return;
    }
    bool ready = true;
    for (const CloudCredentialField& field : p.credentialFields)
      if (field.required && credentialValue(field.id).isEmpty()) ready = false;
    AiProvider stored = draft_;
    stored.credentialReady = draft_.credentialReady || ready;
    stored.hasKey = draft_.hasKey || stored.credentialReady;
    // Only a key typed now is handed on: a kept key is not written again, nor reported as saved.
    const QString key =
        draft_.credentialKind == CloudCredentialKind::apiKey ? credentialTexts_[QStringLiteral("apiKey")].trimmed() : QString();
    saved = co_await services_.controller->saveProviderDraft(stored, key);
  } catch (const std::exception& e) {
    common::debugLog("ai-settings", QStringLiteral("credentials not saved: ") + QString::fromUtf8(e.what()));
    // A keyring that refused or whose prompt was cancelled: said beside the form and where the
    // user pressed save; the form keeps everything typed for another try.
    if (self && !closed_) {
      setFeedback(QString::fromUtf8(kCredentialsNotSavedMessage));
      AppFeedback::of(this).show(QString::fromUtf8(kCredentialsNotSavedMessage), {.tone = AppFeedbackTone::error});
    }
    co_return;
  }
  if (!self || closed_) co_return;
  if (saved) {
    close();
  } else if (services_.controller && !services_.controller->state().feedback.isEmpty()) {
    AppFeedback::of(this).show(services_.controller->state().feedback, {.tone = AppFeedbackTone::error});
  }
}

QCoro::Task<void> AiProviderEditorPage::testDraft() {
  // A new attempt replaces what the last one said, its result and its refusal alike.
  feedback_.clear();
  testResult_.reset();
  // What stops a test is its result too, and stands where it was asked for, not at the form's end.
  const auto refuse = [this](const QString& message) {
    testResult_ = AiTestResult{AiTestStatus::failure, message, {}};
    refresh();
  };
  if (const std::optional<QString> message = validateCredentials(true)) {
    refuse(*message);
    co_return;
  }
  if (isProfessionalOcr(draft_) || draft_.credentialKind == CloudCredentialKind::accessKeyPair) {
    testResult_ = AiTestResult{AiTestStatus::info, QStringLiteral("凭证格式完整；专业 OCR 将在首次请求时使用当前凭证验证"), {}};
    refresh();
    co_return;
  }
  const AiModel* chosen = connectionTestModel(draft_);
  if (!chosen) {
    refuse(QStringLiteral("请先添加并启用模型"));
    co_return;
  }
  const AiModel model = *chosen;
  testing_ = true;
  testResult_ = AiTestResult{AiTestStatus::checking, QStringLiteral("正在测试连接…"), {}};
  refresh();
  AiProvider target = draft_;
  target.model = model.id;
  QPointer<AiProviderEditorPage> self(this);
  std::optional<std::int64_t> elapsed;
  try {
    const QString key = credentialValue(QStringLiteral("apiKey"));
    if (services_.testConnection) elapsed = co_await services_.testConnection(target, key);
    else elapsed = co_await AiConnectionTester::test(target, key);
  } catch (const std::exception& e) {
    common::debugLog("ai-settings", QStringLiteral("connection test failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self || closed_) co_return;
  testing_ = false;
  testResult_ = elapsed ? AiTestResult{AiTestStatus::success, QStringLiteral("连接成功 · ") + model.name, elapsed}
                        : AiTestResult{AiTestStatus::failure, QStringLiteral("连接失败，请检查 URL、模型和网络后重试"), {}};
  refresh();
}

QCoro::Task<void> AiProviderEditorPage::discoverModels() {
  if (discovering_ || preset().modelDiscoveryMode != CloudModelDiscoveryMode::remote || !services_.discovery) co_return;
  discovering_ = true;
  refresh();
  CloudModelCatalogRequest request{draft_.baseUrl, discoveryFormatName(draft_.apiFormat), draft_.presetId,
                                   preset().bundledModels, credentialValue(QStringLiteral("apiKey"))};
  QPointer<AiProviderEditorPage> self(this);
  std::optional<CloudModelCatalogResult> result;
  try {
    result = co_await services_.discovery->discover(std::move(request));
  } catch (const std::exception& e) {
    common::debugLog("ai-settings", QStringLiteral("model discovery failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self || closed_) co_return;
  discovering_ = false;
  // A list that is not the provider's own answer (cache or built-in) leaves the draft as it is.
  if (!result || !result->live) {
    setFeedback(QStringLiteral("模型刷新失败，请检查 API Key、地址和网络"));
    co_return;
  }
  AiProvider next = draft_;
  next.models = mergeDiscoveredModels(draft_.models, result->models);
  next.model = defaultModelAmong(next.models, draft_.model);
  feedback_ = next.models.empty() ? QStringLiteral("没有发现可用模型，请手动添加")
                                  : QStringLiteral("已刷新 %1 个模型").arg(next.models.size());
  updateDraft(std::move(next));
}

QCoro::Task<void> AiProviderEditorPage::showModelDialog(std::optional<AiModel> model) {
  QPointer<AiProviderEditorPage> self(this);
  const std::optional<AiModel> answer = co_await AiModelDialog::show(this, model, preset().bundledModels);
  if (!self || closed_ || !answer) co_return;
  AiProvider next = draft_;
  auto existing = model ? std::find_if(next.models.begin(), next.models.end(), [&](const AiModel& m) { return m.id == model->id; })
                        : next.models.end();
  if (existing != next.models.end()) *existing = *answer;
  else next.models.push_back(*answer);
  if (draft_.model.isEmpty() || (model && draft_.model == model->id)) next.model = answer->id;
  updateDraft(std::move(next));
}

QCoro::Task<void> AiProviderEditorPage::removeModel(AiModel model) {
  QPointer<AiProviderEditorPage> self(this);
  const bool confirmed =
      co_await showAppConfirmDialog(this, QStringLiteral("删除"), QStringLiteral("删除“") + model.name + QStringLiteral("”后，保存配置才会生效。"),
                                    QStringLiteral("删除模型"), {.destructive = true});
  if (!self || closed_ || !confirmed) co_return;
  AiProvider next = draft_;
  std::erase_if(next.models, [&](const AiModel& m) { return m.id == model.id; });
  if (next.model == model.id) next.model = next.models.empty() ? QString() : next.models.front().id;
  updateDraft(std::move(next));
}

void AiProviderEditorPage::toggleModel(const AiModel& model) {
  AiProvider next = draft_;
  for (AiModel& m : next.models)
    if (m.id == model.id) m = m.copyWith(!m.enabled);
  updateDraft(std::move(next));
}

QCoro::Task<void> AiProviderEditorPage::toggleProvider(bool value) {
  QPointer<AiProviderEditorPage> self(this);
  if (value && !draft_.enabled && needsCloudConsent(draft_)) {
    const std::optional<bool> agreed = co_await showCloudPrivacyDialog(this);
    if (!self || closed_ || !agreed.value_or(false)) {
      if (self) headerSwitch_->setValue(draft_.enabled);
      co_return;
    }
  }
  AiProvider next = draft_;
  next.enabled = value;
  updateDraft(std::move(next));
  if (!creating_ && services_.controller) co_await services_.controller->toggleProvider(draft_.id);
}

}  // namespace app
