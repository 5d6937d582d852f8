#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "common/json.h"

namespace app {

// One named dock layout: the items before the fixed ones and how the dock shows them.
struct DockWorkspace {
  QString name;
  QStringList order;
  bool showLabels = true;
  bool showKeys = true;
  bool compactMode = false;
  bool saveHistory = true;  // whether a confirmed capture is archived in the history

  common::Json toJson() const;
  // None for an element that cannot be a workspace: not an object, or a "name" that is not text.
  // The name is trimmed and may come out empty; the caller drops those.
  static std::optional<DockWorkspace> fromJson(const common::Json& value);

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
