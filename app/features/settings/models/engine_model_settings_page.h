#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/core/settings/models/model_settings_state.h"
#include "app/features/settings/models/model_list_row.h"

class QVBoxLayout;

namespace app {

class ModelListRow;
class ModelSettingsController;
class SegmentedTabs;
class SettingsActionButton;
class SettingsPageShell;
class SettingsRow;
class TextBlock;

// "本地模型": the download source and the models root, then the OCR, translation and search models
// with their engines. Rebuilt from the controller's state on every change; keeps no state itself.
class EngineModelSettingsPage : public QWidget {
  Q_OBJECT

 public:
  using FolderPicker = std::function<QCoro::Task<std::optional<QString>>()>;

  EngineModelSettingsPage(ModelSettingsController& controller, FolderPicker pickFolder, QWidget* parent = nullptr);

  // What the page shows now, for tests and the UI shots.
  ModelListRow* row(const QString& id) const;
  QList<ModelListRow*> rows() const;
  SegmentedTabs* sourceTabs() const { return sourceTabs_; }
  SettingsRow* rootRow() const { return rootRow_; }
  QString rootSubtitle() const;
  QList<SettingsActionButton*> rootButtons() const { return rootButtons_; }
  // The page's own line about the state: an unreadable install-state cache or a failed refresh.
  QString statusText() const;
  int emptyGroupCount() const { return emptyGroups_; }

  // "更改": asks for a folder and records it as the models root of the next start.
  QCoro::Task<void> changeModelsRoot();

 private:
  void scheduleRebuild();
  void rebuild();
  QWidget* downloadSection(const ModelSettingsState& state);
  QWidget* rootButtonsFor(const ModelSettingsState& state);
  QWidget* groupSection(const QString& title, ModelGroup group, const ModelItem* engine, const std::vector<ModelItem>& items);
  ModelRowActions actionsFor(ModelGroup group, const ModelItem& item);
  QCoro::Task<void> confirmUninstall(ModelGroup group, ModelItem item);
  QCoro::Task<void> runRootAction(QCoro::Task<void> action);

  ModelSettingsController& controller_;
  FolderPicker pickFolder_;
  QWidget* body_;
  SettingsPageShell* shell_;
  QMetaObject::Connection keepScroll_;
  QVBoxLayout* bodyLayout_;
  TextBlock* status_ = nullptr;
  SegmentedTabs* sourceTabs_ = nullptr;
  SettingsRow* rootRow_ = nullptr;
  TextBlock* rootSubtitle_ = nullptr;
  QList<SettingsActionButton*> rootButtons_;
  QList<ModelListRow*> rows_;
  int emptyGroups_ = 0;
  bool rebuildPending_ = false;
};

}  // namespace app
