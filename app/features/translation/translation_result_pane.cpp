#include "app/features/translation/translation_result_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/translation/text/text_language_statistics.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/features/translation/translation_elided_label.h"
#include "app/features/translation/translation_page_texts.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/model_picker/model_picker_toggle.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

QList<SettingsPageSelectEntry> entriesOf(const QStringList& labels) {
  QList<SettingsPageSelectEntry> entries;
  for (const QString& label : labels) entries.push_back({label, label});
  return entries;
}

}  // namespace

// --- Editor ---

TranslationEditor::TranslationEditor(QString label, std::function<void(QString)> onChanged, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  header_ = new QWidget(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 0, 0, 0);
  caption_ = new QLabel(label, header_);
  caption_->setFont(appFont(12, 600));
  statistics_ = new TranslationElidedLabel(header_);
  statistics_->setFont(appFont(12));
  statistics_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(caption_);
  row->addWidget(statistics_, 1);
  layout->addWidget(header_);
  field_ = new ToolPanelTextField([this] { showStatistics(); }, std::move(onChanged), this);
  field_->setAccessibleName(label);
  layout->addWidget(field_, 1);
}

void TranslationEditor::show(const QString& text, const QString& hint, std::optional<QString> languageCode, bool compact) {
  header_->setVisible(!compact);
  field_->showHint(hint);
  const bool codeChanged = languageCode != languageCode_;
  languageCode_ = std::move(languageCode);
  if (!field_->showText(text) && codeChanged) showStatistics();
}

void TranslationEditor::showStatistics() {
  const QString line = TextLanguageStatistics::analyze(field_->toPlainText(), languageCode_).format();
  statistics_->setVisible(!line.isEmpty());
  statistics_->setFullText(line);
}

void TranslationEditor::restyle(const QColor& background, const QColor& text) {
  field_->restyle(background, text);
  caption_->setStyleSheet(dimmedTextSheet(text, 0.8));
  statistics_->setStyleSheet(dimmedTextSheet(text, 0.6));
}

// --- Pane ---

TranslationResultPane::TranslationResultPane(TranslationResultPaneCallbacks callbacks, QWidget* parent)
    : ToolPanelPane(parent), callbacks_(std::move(callbacks)) {
  const auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(10, 8, 10, 0);
  layout->setSpacing(6);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  modelButton_ = new ModelPickerToggle([this, call] { call(callbacks_.onOpenModelPicker); });
  modelButton_->setToolTip(QStringLiteral("模型选择"));
  source_ = new SettingsPageSelect(QString::fromUtf8(kTranslationAutoSource), {}, [this](const QString& label) {
    if (callbacks_.onSourceLanguage) callbacks_.onSourceLanguage(label);
  });
  swap_ = new ToolPanelIconButton(ToolPanelIcons::swap(), [this, call] { call(callbacks_.onSwap); });
  swap_->setToolTip(QStringLiteral("交换语言"));
  swap_->setAccessibleName(QStringLiteral("交换语言"));
  target_ = new SettingsPageSelect(QString(), {}, [this](const QString& label) {
    if (callbacks_.onTargetLanguage) callbacks_.onTargetLanguage(label);
  });
  source_->setMinimumWidth(80);
  target_->setMinimumWidth(80);
  header->addWidget(modelButton_);
  header->addWidget(source_, 1);
  header->addWidget(swap_);
  header->addWidget(target_, 1);
  layout->addLayout(header);

  sourceEditor_ = new TranslationEditor(QStringLiteral("识别结果"), [this](QString text) {
    if (callbacks_.onSourceEdited) callbacks_.onSourceEdited(std::move(text));
  });
  translationEditor_ = new TranslationEditor(QStringLiteral("翻译结果"), [this](QString text) {
    if (callbacks_.onTranslationEdited) callbacks_.onTranslationEdited(std::move(text));
  });
  layout->addWidget(sourceEditor_, 1);
  layout->addWidget(translationEditor_, 1);

  retranslate_ = new ToolPanelIconButton(AppGlyph::refresh, [this, call] { call(callbacks_.onRetranslate); });
  restore_ = new ToolPanelIconButton(ToolPanelIcons::undo(), [this, call] { call(callbacks_.onRestoreMachine); });
  copy_ = new ToolPanelIconButton(AppGlyph::copy, [this, call] { call(callbacks_.onCopy); });
  send_ = new ToolPanelIconButton(ToolPanelIcons::chat(), [this, call] { call(callbacks_.onSendToAi); });
  const std::pair<ToolPanelIconButton*, const char*> names[] = {
      {retranslate_, "重新翻译"}, {restore_, "恢复机器译文"}, {copy_, "复制译文"}, {send_, "发送译文到 AI"}};
  for (const auto& [button, name] : names) {
    button->setToolTip(QString::fromUtf8(name));
    button->setAccessibleName(QString::fromUtf8(name));
  }
  status_ = new TranslationElidedLabel;
  status_->setFont(appFont(12));
  status_->setAccessibleName(QStringLiteral("翻译状态"));
  auto* statusBox = new QWidget;
  auto* statusRow = new QHBoxLayout(statusBox);
  statusRow->setContentsMargins(4, 0, 4, 0);
  statusRow->addWidget(status_);
  statusBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  bottom_ = new ToolPanelToolbar({retranslate_, statusBox}, {restore_, copy_, send_});
  static_cast<QBoxLayout*>(bottom_->layout())->setStretchFactor(statusBox, 100);  // the line takes the free width
  bottom_->setContentsMargins(-10, 0, -10, 0);
  layout->addWidget(bottom_);
  setContent(column);
}

void TranslationResultPane::restyle() {
  const QColor background = panelBackground();
  const QColor text = panelText(background, this);
  sourceEditor_->restyle(background, text);
  translationEditor_->restyle(background, text);
  QColor dim = text;
  dim.setAlphaF(0.6);
  status_->setStyleSheet(QStringLiteral("color: %1;").arg(cssRgba(stale_ ? QColor::fromRgba(colorsOf(this).brand.warningText) : dim)));
}

void TranslationResultPane::setState(const TranslationState& state, bool compact) {
  const TranslationModelCapabilities capabilities = TranslationPageTexts::languageCapabilitiesFor(state);
  // Every keystroke builds the pane; the menus change only with the model or the source.
  const QStringList sources = TranslationPageTexts::sourceLanguageEntries(capabilities);
  if (sources != sourceEntries_) source_->setEntries(entriesOf(sourceEntries_ = sources));
  source_->setValue(state.sourceLanguage);
  const QStringList targets = TranslationPageTexts::targetLanguageEntries(capabilities, state.sourceLanguageCode);
  if (targets != targetEntries_) target_->setEntries(entriesOf(targetEntries_ = targets));
  target_->setValue(state.targetLanguage);
  source_->setVisible(!compact);
  swap_->setVisible(!compact);
  target_->setVisible(!compact);
  swap_->setButtonEnabled(TranslationPageTexts::canSwap(state));

  sourceEditor_->show(state.editedSourceText, TranslationPageTexts::sourceHint(state),
                      state.sourceLanguageCode ? state.sourceLanguageCode : state.detectedLanguageCode, compact);
  translationEditor_->show(state.editedTranslation, TranslationPageTexts::translationHint(state), state.targetLanguageCode,
                           compact);

  bottom_->setVisible(!compact);
  const bool busy = state.status == TranslationStatus::translating || state.status == TranslationStatus::extractingText;
  retranslate_->setButtonEnabled(!state.editedSourceText.trimmed().isEmpty() && !busy);
  const bool stale = state.resultStale();
  if (stale != stale_) {
    stale_ = stale;
    restyle();
  }
  status_->setFullText(TranslationPageTexts::statusLabel(state));
  restore_->setButtonEnabled(!state.machineTranslation.isEmpty());
  const bool shareable = !stale && !state.editedTranslation.isEmpty();
  copy_->setButtonEnabled(shareable);
  send_->setButtonEnabled(shareable);
}

}  // namespace app
