#include "app/features/settings/ai/ai_model_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/features/settings/ai/ai_editor_controls.h"
#include "app/shared/widgets/app_confirm_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/settings_action_button.h"

namespace app {
namespace {

const std::vector<CloudCapability> kApplications{CloudCapability::aiChat, CloudCapability::ocr, CloudCapability::translation};
const std::vector<AiModelCapability> kOfferedInputs{AiModelCapability::textInput, AiModelCapability::imageInput,
                                                    AiModelCapability::toolCalling};
const std::vector<AiModelCapability> kAllAi{AiModelCapability::textInput, AiModelCapability::imageInput,
                                            AiModelCapability::browserSearch, AiModelCapability::toolCalling};

std::int64_t wholeNumber(const QString& text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

AiModelDialog::AiModelDialog(std::optional<AiModel> model, std::vector<CloudModelDescriptor> knownModels, QWidget* parent)
    : QWidget(parent), isNew_(!model), known_(std::move(knownModels)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  name_ = new AiTextInput(model ? model->name : QString(), QStringLiteral("通用模型 A"), false, false);
  id_ = new AiTextInput(model ? model->id : QString(), QStringLiteral("model-id"), false, false,
                        [this](const QString&) {
                          sanitizeSelections();
                          rebuildChips();
                        });
  context_ = new AiTextInput(QString::number(model ? model->contextWindow : 1000000), QStringLiteral("1000000"), false, true);
  output_ = new AiTextInput(QString::number(model ? model->maxOutputTokens : 128000), QStringLiteral("128000"), false, true);
  enabled_ = model ? model->enabled : true;
  if (model) {
    applications_ = model->applicationCapabilities();
    aiCapabilities_ = model->aiCapabilities();
  }
  if (applications_.empty()) applications_.insert(CloudCapability::aiChat);
  sanitizeSelections();
  if (aiCapabilities_.empty() && applications_.contains(CloudCapability::aiChat))
    aiCapabilities_.insert(AiModelCapability::textInput);

  column->addWidget(aiDialogField(QStringLiteral("模型名称"), name_));
  column->addWidget(aiDialogField(QStringLiteral("模型 ID"), id_));
  auto* chips = new QWidget;
  chipsColumn_ = new QVBoxLayout(chips);
  chipsColumn_->setContentsMargins(0, 0, 0, 0);
  chipsColumn_->setSpacing(14);
  column->addWidget(chips);

  auto* advanced = new QWidget;
  auto* advancedColumn = new QVBoxLayout(advanced);
  advancedColumn->setContentsMargins(0, 0, 0, 0);
  advancedColumn->setSpacing(12);
  advancedColumn->addWidget(aiDialogField(QStringLiteral("上下文长度（Token）"), context_));
  advancedColumn->addWidget(aiDialogField(QStringLiteral("最大输出长度（Token）"), output_));
  advanced->hide();
  auto* toggle = new SettingsActionButton({QStringLiteral("高级参数"), {}, SettingsActionVariant::secondary, AppGlyph::expandMore, 32});
  toggle->setObjectName(QStringLiteral("ai-model-advanced"));
  SettingsActionButtonParams params = toggle->params();
  params.onPressed = [advanced, toggle] {
    advanced->setVisible(!advanced->isVisible());
    SettingsActionButtonParams p = toggle->params();
    p.icon = advanced->isVisible() ? AppGlyph::expandLess : AppGlyph::expandMore;
    toggle->setParams(std::move(p));
  };
  toggle->setParams(std::move(params));
  column->addWidget(toggle);
  column->addWidget(advanced);
  banner_ = new AppDialogErrorBanner(QString());
  banner_->hide();
  column->addWidget(banner_);
  column->addStretch(1);
  rebuildChips();
}

const CloudModelDescriptor* AiModelDialog::knownModel() const {
  const QString id = id_->field()->text().trimmed();
  for (const CloudModelDescriptor& d : known_)
    if (d.id == id) return &d;
  return nullptr;
}

CloudCapabilities AiModelDialog::supportedApplications() const {
  const CloudModelDescriptor* known = knownModel();
  CloudCapabilities out;
  for (CloudCapability c : kApplications)
    if (!known || !known->blockedApplicationCapabilities.value_or(CloudCapabilities{}).contains(c)) out.insert(c);
  return out;
}

AiModelCapabilities AiModelDialog::supportedAiCapabilities() const {
  const CloudModelDescriptor* known = knownModel();
  AiModelCapabilities out;
  for (AiModelCapability c : kAllAi)
    if (!known || !known->blockedAiCapabilities.value_or(AiModelCapabilities{}).contains(c)) out.insert(c);
  return out;
}

void AiModelDialog::sanitizeSelections() {
  const CloudCapabilities apps = supportedApplications();
  const AiModelCapabilities ai = supportedAiCapabilities();
  for (CloudCapability c : CloudCapabilities(applications_))
    if (!apps.contains(c)) applications_.remove(c);
  for (AiModelCapability c : AiModelCapabilities(aiCapabilities_))
    if (!ai.contains(c)) aiCapabilities_.remove(c);
  if (applications_.empty() && apps.contains(CloudCapability::aiChat)) applications_.insert(CloudCapability::aiChat);
  if (!applications_.contains(CloudCapability::aiChat)) return;
  if (aiCapabilities_.empty() && ai.contains(AiModelCapability::textInput)) aiCapabilities_.insert(AiModelCapability::textInput);
}

void AiModelDialog::rebuildChips() {
  while (QLayoutItem* item = chipsColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const CloudCapabilities apps = supportedApplications();
  CloudCapabilities appsDisabled;
  for (CloudCapability c : kApplications)
    if (!apps.contains(c)) appsDisabled.insert(c);
  applicationChips_ = new AiChipSelector(
      QStringLiteral("应用功能"), chipsFor(kApplications, applications_, appsDisabled, {}, applicationLabel),
      [this](int index, bool selected) { setApplication(kApplications[std::size_t(index)], selected); });
  chipsColumn_->addWidget(applicationChips_);
  inputChips_ = nullptr;
  if (applications_.contains(CloudCapability::aiChat)) {
    const AiModelCapabilities ai = supportedAiCapabilities();
    AiModelCapabilities disabled{AiModelCapability::textInput};
    for (AiModelCapability c : kOfferedInputs)
      if (!ai.contains(c)) disabled.insert(c);
    inputChips_ = new AiChipSelector(
        QStringLiteral("输入类型"),
        chipsFor(kOfferedInputs, aiCapabilities_, disabled, {AiModelCapability::textInput}, aiCapabilityLabel),
        [this](int index, bool selected) { setAiCapability(kOfferedInputs[std::size_t(index)], selected); });
    chipsColumn_->addWidget(inputChips_);
  }
}

QCoro::Task<bool> AiModelDialog::confirmRisk(QString label) {
  const QString message =
      knownModel() ? QStringLiteral("请确认你已从当前模型的官方文档确认支持") + label +
                         QStringLiteral("。若接口能力与文档不一致，开启后请求可能会被供应商拒绝，是否继续？")
                   : QStringLiteral("当前模型未被内置官方能力表确认支持") + label +
                         QStringLiteral("。若模型实际不支持，开启后请求可能会被供应商拒绝，是否继续？");
  co_return co_await showAppConfirmDialog(this, QStringLiteral("继续开启"), message, QStringLiteral("确认开启") + label);
}

QCoro::Task<void> AiModelDialog::setApplication(CloudCapability option, bool selected) {
  if (!supportedApplications().contains(option)) co_return;
  if (option == CloudCapability::ocr && selected) {
    QPointer<AiModelDialog> self(this);
    const bool confirmed = co_await confirmRisk(QStringLiteral("OCR"));
    if (!self || !confirmed) co_return;
    applications_.insert(CloudCapability::ocr);
    rebuildChips();
    co_return;
  }
  if (selected) {
    applications_.insert(option);
    if (option == CloudCapability::aiChat && supportedAiCapabilities().contains(AiModelCapability::textInput))
      aiCapabilities_.insert(AiModelCapability::textInput);
  } else {
    applications_.remove(option);
    if (option == CloudCapability::aiChat) aiCapabilities_ = {};
  }
  rebuildChips();
}

QCoro::Task<void> AiModelDialog::setAiCapability(AiModelCapability capability, bool selected) {
  if (selected && (capability == AiModelCapability::imageInput || capability == AiModelCapability::toolCalling)) {
    QPointer<AiModelDialog> self(this);
    const bool confirmed = co_await confirmRisk(capability == AiModelCapability::imageInput ? QStringLiteral("图片输入")
                                                                                           : aiCapabilityLabel(capability));
    if (!self || !confirmed) co_return;
  }
  if (selected) aiCapabilities_.insert(capability);
  else aiCapabilities_.remove(capability);
  rebuildChips();
}

void AiModelDialog::save() {
  const QString id = id_->field()->text().trimmed();
  const QString name = name_->field()->text().trimmed();
  const std::int64_t context = wholeNumber(context_->field()->text());
  const std::int64_t output = wholeNumber(output_->field()->text());
  const AiModelCapabilities supportedAi = supportedAiCapabilities();
  bool unsupportedAi = false;
  for (AiModelCapability c : aiCapabilities_) unsupportedAi = unsupportedAi || !supportedAi.contains(c);
  QString failure;
  if (id.isEmpty()) failure = QStringLiteral("模型 ID 不能为空");
  else if (name.isEmpty()) failure = QStringLiteral("模型显示名称不能为空");
  else if (applications_.empty()) failure = QStringLiteral("至少选择一个应用功能");
  else if (applications_.contains(CloudCapability::ocr) && !supportedAi.contains(AiModelCapability::imageInput))
    failure = QStringLiteral("当前模型不支持图片输入，不能用于 OCR");
  else if (unsupportedAi) failure = QStringLiteral("当前模型不支持所选的 AI 问答能力");
  else if (applications_.contains(CloudCapability::aiChat) && aiCapabilities_.empty())
    failure = QStringLiteral("AI 问答模型至少选择一项能力");
  else if (context <= 0 || output <= 0) failure = QStringLiteral("上下文长度和最大输出长度必须是正数");
  if (!failure.isEmpty()) {
    error_ = failure;
    banner_->setMessage(failure);
    banner_->show();
    return;
  }
  AiModel m;
  m.id = id;
  m.name = name;
  m.enabled = enabled_;
  m.contextWindow = context;
  m.maxOutputTokens = output;
  m.inputTypes.clear();
  if (applications_.contains(CloudCapability::translation) || aiCapabilities_.contains(AiModelCapability::textInput))
    m.inputTypes << QStringLiteral("文本");
  if (applications_.contains(CloudCapability::ocr) || aiCapabilities_.contains(AiModelCapability::imageInput))
    m.inputTypes << QStringLiteral("图片");
  m.outputTypes = {QStringLiteral("文本")};
  m.storedApplicationCapabilities = applications_;
  m.storedAiCapabilities = applications_.contains(CloudCapability::aiChat) ? aiCapabilities_ : AiModelCapabilities{};
  AppModalRoute::closeWith(this, QVariant::fromValue(m));
}

AppDialog* AiModelDialog::inFrame(AiModelDialog* body) {
  AppDialogParams params;
  params.title = body->isNew_ ? QStringLiteral("添加模型") : QStringLiteral("编辑模型");
  params.width = 460;
  params.height = 620;
  params.scrollable = true;
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [body] { AppModalRoute::closeWith(body); },
                                     AppDialogButtonType::secondary);
  auto* confirm = new AppDialogButton(body->isNew_ ? QStringLiteral("添加") : QStringLiteral("保存"), [body] { body->save(); },
                                      AppDialogButtonType::primary);
  return new AppDialog(params, body, new AppDialogActions({cancel, confirm}));
}

QFuture<std::optional<AiModel>> AiModelDialog::show(QWidget* context, std::optional<AiModel> model,
                                                    std::vector<CloudModelDescriptor> knownModels) {
  return showAppDialog<AiModel>(context, inFrame(new AiModelDialog(std::move(model), std::move(knownModels))));
}

}  // namespace app
