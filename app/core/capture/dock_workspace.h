#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// One named dock layout: the items before the fixed ones and how the dock shows them.
struct DockWorkspace {
  QString name;
  QStringList order;
  bool showLabels = true;
  bool showKeys = true;
  bool compactMode = false;
  bool saveHistory = true;  // whether a confirmed capture is archived in the history

  // One stored element. None for text that cannot be a workspace: no JSON object, or a "name"
  // that is not text. The name is trimmed and may come out empty; the list drops those.
  static std::optional<DockWorkspace> decode(const QString& text);

  bool operator==(const DockWorkspace&) const = default;
};

struct DockWorkspaceState {
  QList<DockWorkspace> workspaces;  // names unique
  QString activeName;
  QString preset;  // "balanced", "annotate", "process" or "custom"
  bool configuring = false;
  bool loading = true;

  // The workspace named activeName, else a fresh default workspace (not in the list).
  DockWorkspace active() const;
};

// The three built-in layouts, keyed by preset.
struct DockPreset {
  QString key;
  QString name;
  QStringList order;
};

class DockPresets {
 public:
  static const QString& defaultName();  // the workspace that cannot be deleted
  static const QList<DockPreset>& all();
  static std::optional<DockPreset> find(const QString& key);
  static DockWorkspace workspaceFor(const DockPreset& preset);  // with the default flags
  static QList<DockWorkspace> builtIns();

  // The stored array; elements that are not workspaces or have no name are skipped.
  static QList<DockWorkspace> decodeList(const QString& text);
  static QString encodeList(const QList<DockWorkspace>& workspaces);
};

}  // namespace app
