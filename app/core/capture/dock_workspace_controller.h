#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>

#include "app/core/capture/dock_workspace.h"

namespace app {

class Prefs;

// Holds the dock's workspaces for the life of the main window's engine: the active one, the
// preset shown in the popover and the configuring flag. Edits stay in memory; only persist(),
// saveAs() and deleteActive() write "capture.dockWorkspaces".
class DockWorkspaceController : public QObject {
  Q_OBJECT
 public:
  // Writes the global history setting; the default writes "settings.saveHistory" directly.
  using SaveHistorySetting = std::function<void(bool)>;

  // Starts with the built-ins and reads the stored workspaces as soon as control returns to the
  // event loop.
  explicit DockWorkspaceController(Prefs& prefs, SaveHistorySetting saveHistorySetting = {},
                                   QObject* parent = nullptr);

  const DockWorkspaceState& state() const { return state_; }
  // Whether a confirmed capture is archived: the global history setting and the active
  // workspace's switch must both be on.
  bool archivesCaptures(bool historySetting) const { return historySetting && state_.active().saveHistory; }

  void toggleConfiguring();
  void closeConfiguring();
  void insertBefore(const QString& draggedId, const QString& targetId);
  void addToFront(const QString& id);
  void removeVisible(const QString& id);
  void selectPreset(const QString& key);
  // key "compact", "labels", "keys" or "history".
  void setPreference(const QString& key, bool value);

  // False for a blank name, or when the store was not written.
  QCoro::Task<bool> saveAs(QString name);
  // False for the default workspace, or when the store was not written.
  QCoro::Task<bool> deleteActive();
  // Stores every workspace; false when the write did not reach the file.
  QCoro::Task<bool> persist();

 signals:
  void stateChanged(const app::DockWorkspaceState& state);

 private:
  QCoro::Task<void> load(QList<DockWorkspace> builtIns);
  QStringList limit(const QStringList& order) const;
  void setOrder(const QStringList& order);  // kept within the active workspace's limit
  // The state with `workspace` in place of the one of its name (or appended) and active.
  DockWorkspaceState withWorkspace(DockWorkspace workspace) const;
  void replaceCustom(DockWorkspace workspace);
  void publish(DockWorkspaceState next);

  Prefs& prefs_;
  SaveHistorySetting saveHistorySetting_;
  DockWorkspaceState state_;
};

}  // namespace app
