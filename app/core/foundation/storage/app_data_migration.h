#pragma once

#include <QString>

namespace common {
class Clock;
}

namespace app {

// Copies the earlier product's history folder ("<base>/Quorvel/history") into the current one
// ("<base>/Tolvane/history"), verifying every copy, never replacing a current file. Differing
// files go to a numbered batch folder under ".migration-conflicts"; the marker
// ".quorvel-migrated" is written only by a run without conflicts. Blocking file work: call it
// off the GUI thread.
class AppDataMigration {
 public:
  explicit AppDataMigration(const common::Clock* clock = nullptr);

  // The current history folder; throws FileSystemError.
  QString ensureHistoryDirectory(const QString& base) const;

 private:
  const common::Clock* clock_;
};

}  // namespace app
