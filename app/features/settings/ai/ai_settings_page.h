#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/core/ai/settings/ai_provider.h"
#include "app/features/settings/ai/ai_settings_services.h"

class QStackedLayout;
class QVBoxLayout;

namespace app {

class AiProviderEditorPage;
class AppLoadingDots;
class AppSwitch;
class SettingsActionButton;
class TextBlock;
struct AiSettingsState;

// One provider: name, its uses as badges, the switch and a chevron; a tap elsewhere opens it.
class AiProviderRow : public QWidget {
  Q_OBJECT

 public:
  AiProviderRow(const AiProvider& provider, std::function<void()> onOpen, std::function<void()> onToggle,
                QWidget* parent = nullptr);
  QString displayName() const;
  QStringList badges() const { return badges_; }
  AppSwitch* toggle() const { return switch_; }
  bool isDrawnEnabled() const { return enabled_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> onOpen_;
  TextBlock* name_;
  AppSwitch* switch_;
  QStringList badges_;
  bool enabled_;
};

// "云端模型设置": the configured providers with their switches; the provider editor opens over it.
class AiSettingsPage : public QWidget {
  Q_OBJECT

 public:
  explicit AiSettingsPage(AiSettingsServices services, QWidget* parent = nullptr);

  QList<AiProviderRow*> rows() const { return rows_; }
  SettingsActionButton* addButton() const { return add_; }
  AppLoadingDots* loadingDots() const { return dots_; }
  QString feedbackText() const;
  QString readFailureText() const;
  AiProviderEditorPage* editor() const { return editor_; }

  void addProvider();
  void openProvider(const QString& providerId);
  QCoro::Task<void> toggleProvider(QString providerId);

 private:
  void apply(const AiSettingsState& state);
  void openEditor(AiProvider provider, bool creating);

  AiSettingsServices services_;
  QStackedLayout* stack_;
  QWidget* list_;
  SettingsActionButton* add_;
  AppLoadingDots* dots_;
  QVBoxLayout* rowsColumn_;
  TextBlock* feedback_;
  TextBlock* readFailure_;
  QList<AiProviderRow*> rows_;
  AiProviderEditorPage* editor_ = nullptr;
};

}  // namespace app
