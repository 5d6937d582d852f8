#pragma once

#include <functional>

#include "app/features/ocr/ocr_state.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/shared/widgets/tool_window/tool_panel_text_field.h"

class QLabel;

namespace app {

class ModelPickerToggle;
class SettingsPageSelect;

struct OcrResultPaneCallbacks {
  std::function<void()> onOpenModelPicker;
  std::function<void(QString label)> onLanguage;
  std::function<void(QString text)> onTextEdited;
  std::function<void()> onRecognize;
  std::function<void()> onCopy;
  std::function<void()> onTranslate;
  std::function<void()> onChat;
};

// The text half of the OCR page: model and language, the status notice, the caption, the
// editable result and its toolbar.
class OcrResultPane : public ToolPanelPane {
  Q_OBJECT
 public:
  explicit OcrResultPane(OcrResultPaneCallbacks callbacks, QWidget* parent = nullptr);
  void setState(const OcrState& state, bool compact);

  QPlainTextEdit* editor() const { return editor_; }
  QLabel* statusNotice() const { return notice_; }
  QLabel* caption() const { return caption_; }
  // The language statistics of the editor's text.
  QLabel* statistics() const { return statistics_; }
  ToolPanelIconButton* recognizeButton() const { return recognize_; }
  ToolPanelIconButton* copyButton() const { return copy_; }

  // The editor's hint for a status.
  static QString hintFor(OcrStatus status);

 private:
  void restyle() override;
  void showStatistics();

  OcrResultPaneCallbacks callbacks_;
  ModelPickerToggle* modelButton_;
  SettingsPageSelect* language_;
  QLabel* notice_;
  QLabel* caption_;
  QLabel* statistics_;
  std::optional<QString> languageCode_;  // of the chosen recognition language
  ToolPanelTextField* editor_;
  QWidget* toolbar_;
  ToolPanelIconButton* recognize_;
  ToolPanelIconButton* copy_;
  ToolPanelIconButton* translate_;
  ToolPanelIconButton* chat_;
};

}  // namespace app
