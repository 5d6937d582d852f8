#include "app/features/ocr/ocr_result_pane.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shared/widgets/model_picker/model_picker_toggle.h"
#include "app/core/ocr/local/ocr_model_catalog.h"
#include "app/features/ocr/ocr_model_cards.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/core/translation/text/text_language_statistics.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

namespace {

bool modelKnownMissing(const OcrState& state) {
  const auto entry = state.pipelineInstalled.find(OcrModelCatalog::pipelineIdFor(state.modelId));
  return entry != state.pipelineInstalled.end() && !entry->second;
}

}  // namespace

QString OcrResultPane::hintFor(OcrStatus status) {
  switch (status) {
    case OcrStatus::idle: return QStringLiteral("识别结果会显示在这里。");
    case OcrStatus::recognizing: return QStringLiteral("正在识别当前选区...");
    case OcrStatus::success: return QStringLiteral("可直接修订识别文本。");
    case OcrStatus::failed: return QStringLiteral("识别失败，请重试。");
    case OcrStatus::empty:
    case OcrStatus::modelMissing: return QString();
  }
  return {};
}

OcrResultPane::OcrResultPane(OcrResultPaneCallbacks callbacks, QWidget* parent)
    : ToolPanelPane(parent), callbacks_(std::move(callbacks)) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(10, 8, 10, 0);
  layout->setSpacing(6);

  auto* header = new QHBoxLayout;
  modelButton_ = new ModelPickerToggle([this] {
    if (callbacks_.onOpenModelPicker) callbacks_.onOpenModelPicker();
  });
  modelButton_->setToolTip(QStringLiteral("模型选择"));
  QList<SettingsPageSelectEntry> languages{{QString::fromUtf8(kOcrAutoLanguage), QString::fromUtf8(kOcrAutoLanguage)}};
  for (const auto& [code, label] : OcrLanguageCatalog::options()) languages.push_back({label, label});
  language_ = new SettingsPageSelect(QString::fromUtf8(kOcrAutoLanguage), languages, [this](const QString& label) {
    if (callbacks_.onLanguage) callbacks_.onLanguage(label);
  });
  language_->setFixedWidth(132);
  header->addWidget(modelButton_);
  header->addWidget(language_);
  header->addStretch(1);
  layout->addLayout(header);

  notice_ = new QLabel;
  notice_->setWordWrap(true);
  notice_->setFont(appFont(12));
  notice_->setAccessibleName(QStringLiteral("OCR 状态"));
  layout->addWidget(notice_);

  auto* captionRow = new QHBoxLayout;
  caption_ = new QLabel;
  caption_->setFont(appFont(12, 600));
  statistics_ = new QLabel;
  statistics_->setFont(appFont(12));
  captionRow->addWidget(caption_);
  captionRow->addStretch(1);
  captionRow->addWidget(statistics_);
  layout->addLayout(captionRow);

  editor_ = new ToolPanelTextField([this] { showStatistics(); }, [this](QString text) {
    if (callbacks_.onTextEdited) callbacks_.onTextEdited(std::move(text));
  });
  layout->addWidget(editor_, 1);

  recognize_ = new ToolPanelIconButton(AppGlyph::refresh, [this] {
    if (callbacks_.onRecognize) callbacks_.onRecognize();
  });
  copy_ = new ToolPanelIconButton(AppGlyph::copy, [this] {
    if (callbacks_.onCopy) callbacks_.onCopy();
  });
  translate_ = new ToolPanelIconButton(ToolPanelIcons::translate(), [this] {
    if (callbacks_.onTranslate) callbacks_.onTranslate();
  });
  chat_ = new ToolPanelIconButton(ToolPanelIcons::chat(), [this] {
    if (callbacks_.onChat) callbacks_.onChat();
  });
  recognize_->setAccessibleName(QStringLiteral("重新识别"));
  copy_->setAccessibleName(QStringLiteral("复制"));
  translate_->setAccessibleName(QStringLiteral("翻译"));
  chat_->setAccessibleName(QStringLiteral("发送到对话"));
  toolbar_ = new ToolPanelToolbar({recognize_}, {copy_, translate_, chat_});
  toolbar_->setContentsMargins(-10, 0, -10, 0);
  layout->addWidget(toolbar_);
  setContent(column);
}

void OcrResultPane::restyle() {
  const QColor background = panelBackground();
  const QColor text = panelText(background, this);
  editor_->restyle(background, text);
  caption_->setStyleSheet(dimmedTextSheet(text, 0.8));
  statistics_->setStyleSheet(dimmedTextSheet(text, 0.6));
  notice_->setStyleSheet(QStringLiteral("color: %1;").arg(cssRgba(QColor::fromRgba(colorsOf(this).brand.dangerText))));
}

void OcrResultPane::setState(const OcrState& state, bool compact) {
  language_->setVisible(!compact);
  language_->setValue(state.language);
  const bool showsNotice = state.status == OcrStatus::empty || state.status == OcrStatus::failed;
  const QString notice = state.status == OcrStatus::empty ? QStringLiteral("当前图片未识别到文字。")
                                                          : sanitizeOcrFailureMessage(state.error);
  if (showsNotice && notice_->text() != notice) {
    notice_->setText(notice);
    QAccessibleEvent announce(notice_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
  }
  notice_->setVisible(showsNotice);
  QString caption = QStringLiteral("识别结果");
  if (state.status == OcrStatus::success) {
    caption += QStringLiteral("  ") + (state.source == OcrSource::cloud ? QStringLiteral("云端") : QStringLiteral("本地"));
    if (state.durationMs) caption += QStringLiteral(" · ") + QString::number(*state.durationMs) + QStringLiteral(" ms");
  }
  caption_->setText(caption);
  if (const std::optional<QString> code = OcrLanguageCatalog::codeForLabel(state.language); code != languageCode_) {
    languageCode_ = code;
    showStatistics();
  }
  editor_->setPlaceholderText(hintFor(state.status));
  editor_->showText(state.editedText);
  toolbar_->setVisible(!compact);
  // The local-model check counts only while recognising locally.
  const bool missing = state.source == OcrSource::local && modelKnownMissing(state);
  recognize_->setButtonEnabled(state.input && !missing && state.status != OcrStatus::recognizing);
  const bool hasResult = state.status == OcrStatus::success && !state.editedText.trimmed().isEmpty();
  copy_->setButtonEnabled(hasResult);
  translate_->setButtonEnabled(hasResult);
  chat_->setButtonEnabled(hasResult);
}

void OcrResultPane::showStatistics() {
  statistics_->setText(TextLanguageStatistics::analyze(editor_->toPlainText(), languageCode_).format());
}

}  // namespace app
