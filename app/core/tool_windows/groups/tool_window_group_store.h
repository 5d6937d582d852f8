#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/groups/tool_window_group.h"

namespace app {

class Prefs;

// What the group store keeps: the groups and the primary group's fields.
struct ToolWindowGroupStoreState {
  std::vector<ToolWindowGroup> groups;
  std::optional<QString> primaryGroupId;
  std::optional<QRectF> primaryWindowBounds;
  QString primaryDisplayId;
  std::optional<bool> primaryPinned;
  std::int64_t primaryGroupRevision = 0;
  QStringList pinnedToolKinds;  // names as stored
};

// The groups under the preference "toolWindow.groups.v1" (documents of versions 1 to 3 are read,
// version 3 is written). Writes go one at a time and each writes the latest state handed in, so
// an older state can never land after a newer one.
class ToolWindowGroupStore {
 public:
  static QString key() { return QStringLiteral("toolWindow.groups.v1"); }

  explicit ToolWindowGroupStore(Prefs& prefs);

  // Completes when a write of this state, or of a later one, has reached the preference; fails
  // when that write failed.
  QCoro::Task<void> save(const ToolWindowGroupStoreState& state);
  // Never fails: an unreadable document gives the empty state, an unreadable group is dropped.
  QCoro::Task<ToolWindowGroupStoreState> restoreState();

  // A write is under way or queued.
  bool writing() const;

  static QString encode(const ToolWindowGroupStoreState& state);
  static ToolWindowGroupStoreState decode(const QString& text);

 private:
  struct Writes;
  Prefs& prefs_;
  std::shared_ptr<Writes> writes_;
};

}  // namespace app
