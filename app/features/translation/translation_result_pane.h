#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/translation/translation_state.h"
#include "app/shared/widgets/tool_window/tool_panel.h"
#include "app/shared/widgets/tool_window/tool_panel_text_field.h"

class QLabel;

namespace app {

class ModelPickerToggle;
class SettingsPageSelect;
class TranslationElidedLabel;

struct TranslationResultPaneCallbacks {
  std::function<void()> onOpenModelPicker;
  std::function<void(QString label)> onSourceLanguage;
  std::function<void(QString label)> onTargetLanguage;
  std::function<void()> onSwap;
  std::function<void(QString text)> onSourceEdited;
  std::function<void(QString text)> onTranslationEdited;
  std::function<void()> onRetranslate;
  std::function<void()> onRestoreMachine;
  std::function<void()> onCopy;
  std::function<void()> onSendToAi;
};

// One labelled editor of the result pane: caption and statistics over a multi-line field.
class TranslationEditor : public QWidget {
  Q_OBJECT
 public:
  TranslationEditor(QString label, std::function<void(QString)> onChanged, QWidget* parent = nullptr);
  // Shows `text` (caret to its end when it changes), hint and statistics; the caption row only
  // when not compact.
  void show(const QString& text, const QString& hint, std::optional<QString> languageCode, bool compact);
  QPlainTextEdit* field() const { return field_; }
  QLabel* caption() const { return caption_; }
  TranslationElidedLabel* statistics() const { return statistics_; }
  void restyle(const QColor& background, const QColor& text);

 private:
  void showStatistics();

  QWidget* header_;
  QLabel* caption_;
  TranslationElidedLabel* statistics_;
  ToolPanelTextField* field_;
  std::optional<QString> languageCode_;
};

// The right half of the translation page: model and languages, the source and translation
// editors, and the row of result actions with the status line.
class TranslationResultPane : public ToolPanelPane {
  Q_OBJECT
 public:
  explicit TranslationResultPane(TranslationResultPaneCallbacks callbacks, QWidget* parent = nullptr);
  void setState(const TranslationState& state, bool compact);

  ModelPickerToggle* modelButton() const { return modelButton_; }
  SettingsPageSelect* sourceSelect() const { return source_; }
  SettingsPageSelect* targetSelect() const { return target_; }
  TranslationEditor* sourceEditor() const { return sourceEditor_; }
  TranslationEditor* translationEditor() const { return translationEditor_; }
  QWidget* bottomRow() const { return bottom_; }
  TranslationElidedLabel* statusLabel() const { return status_; }
  ToolPanelIconButton* copyButton() const { return copy_; }

 private:
  void restyle() override;

  TranslationResultPaneCallbacks callbacks_;
  ModelPickerToggle* modelButton_;
  SettingsPageSelect* source_;
  ToolPanelIconButton* swap_;
  SettingsPageSelect* target_;
  QStringList sourceEntries_;
  QStringList targetEntries_;
  TranslationEditor* sourceEditor_;
  TranslationEditor* translationEditor_;
  QWidget* bottom_;
  ToolPanelIconButton* retranslate_;
  TranslationElidedLabel* status_;
  ToolPanelIconButton* restore_;
  ToolPanelIconButton* copy_;
  ToolPanelIconButton* send_;
  bool stale_ = false;
};

}  // namespace app
