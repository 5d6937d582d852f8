#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/core/ai/catalog/cloud_capability.h"
#include "app/core/ai/settings/ai_model.h"

class QLineEdit;

namespace app {

class AppSwitch;
class SettingsActionButton;
class TextBlock;

// The controls of the provider editor and the model dialog. They hold no state of their own: each
// shows what it is given and reports actions through its callbacks.

QString applicationLabel(CloudCapability capability);
QString aiCapabilityLabel(AiModelCapability capability);
// Browser search is never shown.
bool isVisibleAiModelCapability(AiModelCapability capability);

// A card with its title in bold above the child.
QWidget* aiSection(const QString& title, QWidget* child);

// A one-line field in a framed box; the hint is the placeholder, obscured text shows "•".
class AiTextInput : public QWidget {
  Q_OBJECT

 public:
  AiTextInput(QString text, QString hint, bool obscure, bool numeric, std::function<void(const QString&)> onChanged = {},
              QWidget* trailing = nullptr, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  void setObscured(bool obscured);
  void setText(const QString& text);
  void setHint(const QString& hint);

 protected:
  bool event(QEvent* event) override;

 private:
  void applyTheme();
  QLineEdit* field_;
};

// A text input takes its label for assistive technology only; any other child shows it above.
QWidget* aiLabeledField(const QString& label, QWidget* child);
// The label above an input that is never obscured.
QWidget* aiDialogField(const QString& label, AiTextInput* input);

// A message in small text on a tinted strip.
class AiFeedbackStrip : public QWidget {
  Q_OBJECT

 public:
  explicit AiFeedbackStrip(const QString& message, QWidget* parent = nullptr);
  QString message() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextBlock* text_;
};

// The label, "：" and one neutral badge per text, wrapping.
QWidget* aiBadgeLine(const QString& label, const QStringList& texts);

// One model of the list: name (or id), switch, delete button, the uses and the input kinds.
class AiModelRow : public QWidget {
  Q_OBJECT

 public:
  static QString keyFor(const QString& modelId) { return QStringLiteral("settings-model-row-") + modelId; }
  AiModelRow(const AiModel& model, std::function<void()> onToggle, std::function<void()> onTap,
             std::function<void()> onRemove, QWidget* parent = nullptr);
  AppSwitch* toggle() const { return switch_; }
  QWidget* removeButton() const { return remove_; }
  QString title() const;
  QStringList badgeLines() const;  // the texts of the badge lines, "使用于：…" first

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onTap_;
  TextBlock* title_;
  AppSwitch* switch_;
  QWidget* remove_;
  QStringList lines_;
};

struct AiModelSectionActions {
  std::function<void(const AiModel&)> toggle, edit, remove;
  std::function<void()> add;
  std::function<void()> refresh;  // none: no refresh button
};

// "模型列表": the add button, one row per model and, with a refresh action, the refresh button.
class AiModelSection : public QWidget {
  Q_OBJECT

 public:
  AiModelSection(const std::vector<AiModel>& models, AiModelSectionActions actions, bool refreshing,
                 QWidget* parent = nullptr);
  SettingsActionButton* addButton() const { return add_; }
  SettingsActionButton* refreshButton() const { return refresh_; }  // nullptr without a refresh action
  QList<AiModelRow*> rows() const { return rows_; }

 private:
  SettingsActionButton* add_;
  SettingsActionButton* refresh_ = nullptr;
  QList<AiModelRow*> rows_;
};

// Filter chips, one per option; disabled and locked chips do not react, a locked one shows a lock.
class AiChipSelector : public QWidget {
  Q_OBJECT

 public:
  struct Chip {
    QString label;
    bool selected = false;
    bool disabled = false;
    bool locked = false;
  };
  AiChipSelector(const QString& label, QList<Chip> chips, std::function<void(int index, bool selected)> onChanged,
                 QWidget* parent = nullptr);
  QList<QWidget*> chipWidgets() const { return chipWidgets_; }
  const QList<Chip>& chips() const { return chips_; }

 private:
  QList<Chip> chips_;
  QList<QWidget*> chipWidgets_;
};

// Builds the chips of a set of options.
template <typename E, typename Label>
QList<AiChipSelector::Chip> chipsFor(const std::vector<E>& options, const CapabilitySet<E>& selected,
                                     const CapabilitySet<E>& disabled, const CapabilitySet<E>& locked, Label label) {
  QList<AiChipSelector::Chip> chips;
  for (E option : options)
    chips.append({label(option), selected.contains(option), disabled.contains(option), locked.contains(option)});
  return chips;
}

}  // namespace app
