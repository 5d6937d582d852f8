#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "common/json_depth.h"

namespace platform {

// The preference store's JSON object file. Readers take no lock: every writer replaces the
// file by rename, so a reader sees either the old or the new file whole. Writers serialise on
// an exclusive flock of "<file>.lock" and re-read the file under it, so each write changes only
// its own key and never drops keys another engine or process wrote meanwhile. A file whose
// content cannot be used (not JSON, not an object, nested too deep) is set aside under a
// time-stamped name, so the next write starts a fresh file instead of failing for ever.
class PreferenceFile {
 public:
  using Json = nlohmann::ordered_json;

  // Deeper values are refused as damage: copying or writing them would recurse this deep.
  static constexpr int kMaxNestingDepth = common::kMaxJsonDepth;

  struct ReadResult {
    bool ok = false;
    bool damaged = false;          // the file was read but its content is unusable
    Json values = Json::object();  // the whole top-level object; empty when the file is missing
    QString error;
  };

  struct SetAside {
    QString movedTo;  // where the damaged file now is
    QString reason;   // why it could not be used
  };

  struct WriteResult {
    bool ok = false;
    QString error;
    std::optional<SetAside> setAside;  // the write found a damaged file and moved it away first
  };

  struct SetAsideResult {
    bool ok = false;                   // false: the damaged file could not be moved (see error)
    std::optional<SetAside> setAside;  // empty when the file was no longer damaged
    QString error;
  };

  explicit PreferenceFile(QString path);

  const QString& path() const { return path_; }

  ReadResult read() const;

  // Under the lock: if the file is still damaged, renames it to "<name>.damaged-<yyyyMMdd-HHmmss>".
  SetAsideResult setAsideIfDamaged() const;

  // Reads the file under the lock, lets `change` edit the object and replaces the file. A
  // damaged file is set aside first and the change goes to a fresh file.
  WriteResult update(const std::function<void(Json&)>& change) const;

  // Text values under `prefix` that hold JSON nested deeper than kMaxNestingDepth would crash the
  // settings that parse them: under the lock, moves them to "<name>.damaged-values-<stamp>" and
  // drops them from the file, so those settings start on their defaults. No setAside when none.
  SetAsideResult setAsideNestedValues(const std::string& prefix) const;
  static bool holdsNestedText(const Json& value);

 private:
  SetAsideResult setAsideLocked(const ReadResult& damaged) const;

  QString path_;
};

}  // namespace platform
